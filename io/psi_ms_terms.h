// SPDX-License-Identifier: MIT
// The controlled-vocabulary terms the mzML reader acts on: PSI-MS accessions (and one of the
// Unit Ontology), as they appear in a cvParam's accession or unitAccession attribute.
#pragma once

#include <string_view>

namespace quarvex::io::psi_ms {

// A spectrum's parameters.
inline constexpr std::string_view kMsLevel = "MS:1000511";           // value: 1, 2, ...
inline constexpr std::string_view kPositiveScan = "MS:1000130";      // polarity +
inline constexpr std::string_view kNegativeScan = "MS:1000129";      // polarity -
inline constexpr std::string_view kProfileSpectrum = "MS:1000128";   // sampled points
inline constexpr std::string_view kCentroidSpectrum = "MS:1000127";  // peaks
inline constexpr std::string_view kScanStartTime = "MS:1000016";     // value with a time unit
inline constexpr std::string_view kUnitSecond = "UO:0000010";        // (Unit Ontology) second

// Mass analyzers (an instrumentConfiguration's <analyzer> components) with a resolving-power
// model; the configuration's last analyzer records its spectra: a quadrupole (MS:1000081)
// before a time-of-flight makes a QTOF, a linear ion trap before an orbitrap an LTQ Orbitrap.
inline constexpr std::string_view kOrbitrap = "MS:1000484";
inline constexpr std::string_view kFtIcr = "MS:1000079";  // FT ion cyclotron resonance
inline constexpr std::string_view kTimeOfFlight = "MS:1000084";
inline constexpr std::string_view kAstralTimeOfFlight = "MS:1003379";  // a kind of TOF

// A binary data array's parameters: what it holds, its precision and its compression.
inline constexpr std::string_view kMzArray = "MS:1000514";
inline constexpr std::string_view kIntensityArray = "MS:1000515";
inline constexpr std::string_view k32BitFloat = "MS:1000521";
inline constexpr std::string_view k64BitFloat = "MS:1000523";
inline constexpr std::string_view kZlibCompression = "MS:1000574";
inline constexpr std::string_view kNoCompression = "MS:1000576";
// MS-Numpress, alone or followed by zlib: not read (the reader says so).
inline constexpr std::string_view kNumpressLinear = "MS:1002312";
inline constexpr std::string_view kNumpressPic = "MS:1002313";
inline constexpr std::string_view kNumpressSlof = "MS:1002314";
inline constexpr std::string_view kNumpressLinearZlib = "MS:1002746";
inline constexpr std::string_view kNumpressPicZlib = "MS:1002747";
inline constexpr std::string_view kNumpressSlofZlib = "MS:1002748";
inline constexpr std::string_view kNumpressTerms[] = {kNumpressLinear,  kNumpressPic,
                                                      kNumpressSlof,    kNumpressLinearZlib,
                                                      kNumpressPicZlib, kNumpressSlofZlib};

}  // namespace quarvex::io::psi_ms

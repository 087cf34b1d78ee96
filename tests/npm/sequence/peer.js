// SPDX-License-Identifier: MIT
// The npm peer of the sequence tests: the same molecules built with cheminfo's peptide,
// nucleotide and mf-parser packages, installed by tests/npm/install.sh.
//
// node peer.js PREFIX CASES: PREFIX holds node_modules; CASES has one molecule a line,
//   KIND <tab> SEQUENCE <tab> FIVE <tab> MODIFICATIONS <tab> FIXED
// KIND peptide, dna or rna; SEQUENCE plain capitals; FIVE "oh" or "p" (the 5' end); MODIFICATIONS
// "position:Name" separated by ";" (position 1.., N or C for a terminus; Name a Unimod name or
// Formula:...); FIXED "Name@X" separated by ";" (X a residue letter or N-term). Prints one line a
// molecule: formula <tab> monoisotopic mass <tab> average mass.
'use strict';
const fs = require('fs');
const path = require('path');

const prefix = process.argv[2];
const load = (name) => require(path.join(prefix, 'node_modules', name));
const { MF } = load('mf-parser');
const peptide = load('peptide');
const nucleotide = load('nucleotide');

// Unimod compositions, written here in cheminfo's notation.
const compositions = {
  Acetyl: 'C2H2O',
  Amidated: 'HNO-1',
  Carbamidomethyl: 'C2H3NO',
  Carbamyl: 'CHNO',
  Deamidated: 'H-1N-1O',
  Phospho: 'HPO3',
  'Gln->pyro-Glu': 'H-3N-1',
  Methyl: 'CH2',
  Oxidation: 'O',
  Dimethyl: 'C2H4',
  Trimethyl: 'C3H6',
  Dehydro: 'H-1',
  Dioxidation: 'O2',
};

function composition(name) {
  if (name.startsWith('Formula:')) return name.slice('Formula:'.length);
  const formula = compositions[name];
  if (formula === undefined) throw new Error(`peer: no composition for ${name}`);
  return formula;
}

function molecule(line) {
  const [kind, sequence, five, modsText, fixedText] = line.split('\t');
  let mf;
  if (kind === 'peptide') {
    mf = peptide.sequenceToMF(sequence);
  } else {
    mf = nucleotide.sequenceToMF(sequence, {
      kind,
      fivePrime: five === 'p' ? 'monophosphate' : 'alcohol',
    });
  }
  const added = [];
  const modified = new Set();
  for (const item of (modsText || '').split(';').filter(Boolean)) {
    const colon = item.indexOf(':');
    const where = item.slice(0, colon);
    modified.add(where);
    added.push(composition(item.slice(colon + 1)));
  }
  // A fixed modification sits on each residue of its kind that has none written on it, and on
  // the N-terminus when none is written there.
  for (const item of (fixedText || '').split(';').filter(Boolean)) {
    const [name, site] = item.split('@');
    if (site === 'N-term') {
      if (!modified.has('N')) added.push(composition(name));
      continue;
    }
    for (let i = 0; i < sequence.length; i++) {
      if (sequence[i] === site && !modified.has(String(i + 1))) added.push(composition(name));
    }
  }
  for (const formula of added) mf += `(${formula})`;
  const info = new MF(mf).getInfo();
  return `${info.mf}\t${info.monoisotopicMass}\t${info.mass}`;
}

const lines = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter(Boolean);
process.stdout.write(lines.map(molecule).join('\n') + '\n');

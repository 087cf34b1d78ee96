// SPDX-License-Identifier: MIT
// A picture recorder for the tests: the drawing goes to a recording device the size of a
// screen, and the picture's formats carry the call log as text, one line per call.
#pragma once

#include <string>
#include <vector>

#include "platform/memory/recording_device.h"
#include "platform/picture.h"

namespace quarvex::platform {

class RecordingPictureRecorder final : public PictureRecorder {
  public:
    explicit RecordingPictureRecorder(int screenWidth = 1920, int screenHeight = 1080)
        : m_nWidth(screenWidth), m_nHeight(screenHeight) {}

    std::vector<ClipboardFormat> Record(const std::function<void(DrawingDevice&)>& draw) override {
        CallLog log;
        RecordingDevice device(m_nWidth, m_nHeight);
        device.RecordTo(&log);
        draw(device);
        ++m_nRecorded;
        m_bLastClean = device.Clean();
        std::string text;
        for (const std::string& line : log) text += line + "\n";
        return {{"image/svg+xml", text}, {"image/png", text}};
    }

    int Recorded() const { return m_nRecorded; }
    bool LastClean() const { return m_bLastClean; }

  private:
    int m_nWidth;
    int m_nHeight;
    int m_nRecorded = 0;
    bool m_bLastClean = false;
};

}  // namespace quarvex::platform

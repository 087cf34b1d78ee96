// SPDX-License-Identifier: MIT
// The in-memory implementations can write every call that changes something as one text
// line into a shared log, so that a test compares a whole sequence with an expected list.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quarvex::platform {

using CallLog = std::vector<std::string>;

class RecordsCalls {
  public:
    // Starts (or, with nullptr, stops) writing the calls into `log`.
    void RecordTo(CallLog* log) { m_pLog = log; }

  protected:
    bool Recording() const { return m_pLog != nullptr; }
    void Record(std::string line) const {
        if (m_pLog) m_pLog->push_back(std::move(line));
    }

  private:
    CallLog* m_pLog = nullptr;
};

}  // namespace quarvex::platform

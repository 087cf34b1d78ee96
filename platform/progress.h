// SPDX-License-Identifier: MIT
// The progress of a long operation on the user-interface thread, shown to the user with a
// way to cancel it. platform/qt shows a progress dialog once the operation has run for a
// while and keeps the window painted meanwhile.
#pragma once

namespace quarvex::platform {

class ProgressMeter {
  public:
    virtual ~ProgressMeter() = default;

    // An operation starts (its time is counted from here).
    virtual void Begin() = 0;
    // `done` of `total` units are done. False when the user has cancelled.
    virtual bool Report(long long done, long long total) = 0;
    // The operation has ended, finished or cancelled.
    virtual void End() = 0;
};

}  // namespace quarvex::platform

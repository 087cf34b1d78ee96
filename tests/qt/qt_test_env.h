// SPDX-License-Identifier: MIT
// What the Qt tests' main sets up for every test of the binary.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace quarvex::testing {

// XDG_CONFIG_HOME of this test run: a temporary directory, removed at the end.
QString ConfigHome();

}  // namespace quarvex::testing

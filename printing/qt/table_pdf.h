// SPDX-License-Identifier: MIT
// Results tables printed into one PDF without a window (quarvex-cli --print-table): each
// listing is one document "Molecular Weight Listing" of the list printer, with the print
// options of a settings store, on A4 in the stored orientation. QtGui only.
#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "printing/print_list_ctrl.h"
#include "printing/table_listing.h"

namespace quarvex {

// The PDF's bytes into `pdf`; false, with `error` set ("Failed to Print List Control"),
// when a listing cannot be printed or nothing was printed at all.
bool PrintListingsToPdf(const std::vector<TableListing>& listings,
                        const platform::SettingsStore& store, int screenLogPixelsY, QByteArray& pdf,
                        std::string& error);

}  // namespace quarvex

#pragma once

namespace store {

class Connection;

// Fills an empty archive with the demo agency. The live archive (historical = false)
// gets the agency header, the code tables, the registrations of the first months of
// `year` with their details, and the ledger lines; the historical archive gets the
// registrations of the two years before `year`, in its five registration tables only.
// The content depends on nothing but `historical` and `year`; Demo.cpp describes it.
// Runs in one transaction (the caller's, when one is active). Throws DatabaseError when the archive already holds
// registrations or lacks a table.
void fillDemo(Connection &c, bool historical, int year);

} // namespace store

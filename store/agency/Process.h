#pragma once

namespace store {

// The one place where a process of the suite sets its process-wide state, at start:
// - the regional formats (platform::Regional) are read from the installation settings;
// - the engine's session (store::Session) starts afresh: no connection, no alias of its
//   own, the stored aliases of engine.ini;
// - the agency's display formats are installed in the session, so that every table and
//   query shows amounts as the agency writes them (euro "#,##0.00", lire "#,###");
// - an archive opened by its alias whose creation was stopped just after the alias was
//   stored is finished then (store::finishPendingCreation), and said on standard error.
// Every program calls it once before it opens an archive; the tests call it before each
// test, once MORAVISTA_HOME points at the test's own folder. Everything else receives what
// it needs: a dataset reaches its connection through its database name, and the field and
// filter parsers take the regional formats from their dataset.
void setUpProcess();

} // namespace store

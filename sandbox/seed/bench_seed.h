// The large library that `--seed bench:N` fills in, for benchmarks and for tests of paging: the
// primary account's category Films with N topics, each rated one to three times and tracked,
// and enough collections and notifications to page through. It is written straight into the
// tables, in one transaction, so that a library of a hundred thousand topics takes seconds.
#pragma once

#include "sandbox/server/settings.h"
#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// The most topics a bench library may have: more says more about the disk than the service.
constexpr int kBenchTopicsMax = 1000000;

// Fills the bench library of `topics` topics (1 to kBenchTopicsMax) for the primary account,
// unless this database was seeded before.
Status seedBench(Database& db, const Settings& settings, int topics);

}  // namespace plovrin::sandbox

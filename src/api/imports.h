// Imports of other services' export files (IMDb, Letterboxd, Goodreads): upload a file and see
// what importing it would do, check it with the destinations chosen, start it (the service runs
// it in the background), list imports, fetch the report of rows not taken in, and delete one.
//
// A service may offer no imports at all: a 404 to any of these requests comes back as the error
// of switchedOff (api/switched_off.h) for "Imports are", exit code 5. Ids are escaped as one path
// segment each. Other errors are those of the Client, passed up unchanged.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "api/changed.h"
#include "api/client.h"
#include "api/upkeep_records.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin::api {

// Where each kind of title in a file goes (movie, tv, book): a category id, or "new" for a new
// category.
using ImportDestinations = std::map<std::string, std::string>;

// The user's imports, newest first ([] when none).
Result<std::vector<Import>> Imports(Client& client, const Context& ctx);
// Uploads an export file of the source (the service judges the word); the file part is the
// field "file", whatever the File's Field says.
Result<ImportPage> UploadImport(Client& client, const Context& ctx, const std::string& source, File file);
// Where an import stands, or, before it starts, what it would do with these destinations.
Result<ImportPage> ImportStatus(Client& client, const Context& ctx, const std::string& importID,
                                const ImportDestinations& destinations);
// Starts an uploaded import; reviews brings written reviews in as rating notes, email asks for
// an email when it is done. The outcome's message is the page's.
Result<Changed<ImportPage>> StartImport(Client& client, const Context& ctx, const std::string& importID,
                                        const ImportDestinations& destinations, bool reviews, bool email);
// The bytes of the report of rows the import did not take in (a CSV file), whatever the reply's
// content type.
Result<std::string> ImportReport(Client& client, const Context& ctx, const std::string& importID);
Result<Outcome> DeleteImport(Client& client, const Context& ctx, const std::string& importID);

}  // namespace plovrin::api

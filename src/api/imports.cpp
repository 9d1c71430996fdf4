#include "api/imports.h"

#include <utility>

#include "api/lists.h"
#include "api/record_reply.h"
#include "api/switched_off.h"

namespace plovrin::api {

// The body of starting an import, described here because nothing else sends it. It is not in
// an unnamed namespace because only its encoder is used, and an unused decoder there is a
// warning of its own.
namespace import_requests {

struct Start {
  bool Reviews = false;
  bool Email = false;
  ImportDestinations Destinations;  // left out when there is none: the service keeps its own
};
PLOVRIN_RECORD(Start, field("reviews", &Start::Reviews), field("email", &Start::Email),
               field("destinations", &Start::Destinations, kOmitEmpty))

}  // namespace import_requests

namespace {

std::string importPath(const std::string& importID) { return pathOf({"imports", importID}); }

// Every request here: a 404 may mean that the service offers no imports.
template <class T>
Result<T> orImportsOff(Result<T> result) {
  if (!result) return switchedOff(result.error(), "Imports are");
  return result;
}

}  // namespace

Result<std::vector<Import>> Imports(Client& client, const Context& ctx) {
  std::vector<Import> imports;
  PLOVRIN_CHECK(orImportsOff(client.get(ctx, "imports", {}, into(imports), {"data"})));
  return imports;
}

Result<ImportPage> UploadImport(Client& client, const Context& ctx, const std::string& source, File file) {
  file.Field = "file";
  std::vector<File> files;
  files.push_back(std::move(file));
  PLOVRIN_TRY(auto response,
              orImportsOff(client.Upload(ctx, "POST", "imports", {{"source", {source}}}, files)));
  ImportPage page;
  PLOVRIN_CHECK(response.Decode(into(page)));
  return page;
}

Result<ImportPage> ImportStatus(Client& client, const Context& ctx, const std::string& importID,
                                const ImportDestinations& destinations) {
  Query query;
  for (const auto& [kind, category] : destinations) query["destinations[" + kind + "]"] = {category};
  ImportPage page;
  PLOVRIN_CHECK(orImportsOff(client.get(ctx, importPath(importID), query, into(page))));
  return page;
}

Result<Changed<ImportPage>> StartImport(Client& client, const Context& ctx, const std::string& importID,
                                        const ImportDestinations& destinations, bool reviews, bool email) {
  import_requests::Start body{reviews, email, destinations};
  return orImportsOff(changeInto<ImportPage>(client, ctx, "POST", importPath(importID) + "/start",
                                             plovrin::toJSON(body), {}));
}

Result<std::string> ImportReport(Client& client, const Context& ctx, const std::string& importID) {
  PLOVRIN_TRY(auto response, orImportsOff(client.Download(ctx, importPath(importID) + "/report")));
  return std::move(response.Body);
}

Result<Outcome> DeleteImport(Client& client, const Context& ctx, const std::string& importID) {
  return orImportsOff(client.change(ctx, "DELETE", importPath(importID)));
}

}  // namespace plovrin::api

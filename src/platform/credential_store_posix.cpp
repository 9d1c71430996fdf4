// The Secret Service through libsecret's password functions. libsecret is opened on the first
// call, as libcurl is: it brings GLib and a D-Bus connection along, which a run that keeps its
// tokens in the configuration file (or needs none) should never load.
#include <libsecret/secret.h>

#include <mutex>
#include <utility>

#include "platform/secret_service.h"
#include "platform/shared_library.h"

namespace plovrin::platform {

namespace {

// Exactly the functions the store calls, with the signatures the headers declare.
struct SecretLibrary {
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) freePassword = nullptr;
  decltype(&g_error_free) freeError = nullptr;
};

Result<SecretLibrary> openSecretLibrary(const std::vector<std::string>& files) {
  auto library = SharedLibrary::open("libsecret", files);
  if (!library) {
    return wrap("libsecret is missing (install the libsecret-1-0 package): ", library.error());
  }
  SecretLibrary secret;
  PLOVRIN_CHECK(library->find("secret_password_store_sync", secret.store));
  PLOVRIN_CHECK(library->find("secret_password_lookup_sync", secret.lookup));
  PLOVRIN_CHECK(library->find("secret_password_clear_sync", secret.clear));
  PLOVRIN_CHECK(library->find("secret_password_free", secret.freePassword));
  // GLib comes with libsecret as its dependency, where dlsym finds it through libsecret's handle.
  PLOVRIN_CHECK(library->find("g_error_free", secret.freeError));
  return secret;
}

// The entries of this program: one per host and account. Other programs' entries never match, as
// the schema's name is one of the attributes searched.
const SecretSchema kTokenSchema = {
    "io.plovrin.cli.Tokens",
    SECRET_SCHEMA_NONE,
    {
        {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

class SecretServiceStore : public CredentialStore {
 public:
  explicit SecretServiceStore(std::vector<std::string> files) : files_(std::move(files)) {}

  std::string name() const override { return "the Secret Service"; }

  Status store(const CredentialKey& key, const std::string& secret) override {
    PLOVRIN_TRY(const SecretLibrary* lib, library());
    const std::string label = "plovrin sign-in of " + key.username + " at " + key.host;
    GError* error = nullptr;
    const gboolean stored =
        lib->store(&kTokenSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                   "host", key.host.c_str(), "username", key.username.c_str(), nullptr);
    if (!stored) return failure(*lib, error, "store in");
    return ok();
  }

  Result<std::optional<std::string>> read(const CredentialKey& key) override {
    PLOVRIN_TRY(const SecretLibrary* lib, library());
    GError* error = nullptr;
    gchar* found = lib->lookup(&kTokenSchema, nullptr, &error, "host", key.host.c_str(), "username",
                               key.username.c_str(), nullptr);
    if (error != nullptr) return failure(*lib, error, "read from");
    if (found == nullptr) return std::optional<std::string>();
    std::optional<std::string> secret(found);
    // secret_password_free also clears the memory the secret was in.
    lib->freePassword(found);
    return secret;
  }

  Status remove(const CredentialKey& key) override {
    PLOVRIN_TRY(const SecretLibrary* lib, library());
    GError* error = nullptr;
    // False without an error when nothing matched: there is nothing to remove then.
    lib->clear(&kTokenSchema, nullptr, &error, "host", key.host.c_str(), "username", key.username.c_str(),
               nullptr);
    if (error != nullptr) return failure(*lib, error, "remove from");
    return ok();
  }

 private:
  Result<const SecretLibrary*> library() {
    std::call_once(opened_, [this] { loaded_ = openSecretLibrary(files_); });
    if (!loaded_) return loaded_.error();
    return &*loaded_;
  }

  // The GLib error as this program's, freed; without one, libsecret's failure had no words.
  static Error failure(const SecretLibrary& lib, GError* error, const char* what) {
    std::string reason = error != nullptr && error->message != nullptr ? error->message : "no reason given";
    if (error != nullptr) lib.freeError(error);
    return errorf("{} the Secret Service: {}", what, reason);
  }

  std::vector<std::string> files_;
  std::once_flag opened_;
  Result<SecretLibrary> loaded_ = Error("libsecret is not opened yet");
};

}  // namespace

std::shared_ptr<CredentialStore> secretServiceStore(std::vector<std::string> libraryFiles) {
  return std::make_shared<SecretServiceStore>(std::move(libraryFiles));
}

std::shared_ptr<CredentialStore> systemCredentialStore() {
  return secretServiceStore({kSecretLibraryFiles.begin(), kSecretLibraryFiles.end()});
}

}  // namespace plovrin::platform

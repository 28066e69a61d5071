#include "tools/devserver/TlsCertificates.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/PrivateFolder.h"

namespace farrowcast::devserver {
namespace {

// Each deleter frees one kind of OpenSSL object, so a unique_ptr can own it and release it on
// every return.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct BigNumberFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Clients may check validity against a clock a little behind ours.
constexpr long kBackdateSeconds = 60L * 60;
// Three days: 3 * 24 * 60 * 60 = 259200 seconds after now.
constexpr long kLifetimeSeconds = 3L * 24 * 60 * 60;

// Reads only the oldest queued error and then empties the queue, so a later failure never reports
// a stale entry.
std::string openSslError(const char* what) {
  std::string text = what;
  if (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  ERR_clear_error();
  return text;
}

bool randomSerial(X509* certificate) {
  std::unique_ptr<BIGNUM, BigNumberFree> serial(BN_new());
  // 127 bits keeps the serial positive and within the 20-octet limit.
  return serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

// The issuer in the context is what lets "hash" and "keyid:always" compute key identifiers. With
// no config database, values cannot refer to config sections.
bool addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension)
    return false;
  // X509_add_ext stores its own copy, so the built extension is freed here whether or not the add
  // succeeded.
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

struct Extension {
  int nid;
  const char* value;
};

// Makes a certificate for `subjectKey` named `commonName`; self-signed when issuer is null.
Certificate makeCertificate(EVP_PKEY* subjectKey, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                            std::initializer_list<Extension> extensions, std::string& error) {
  Certificate certificate(X509_new());
  if (!certificate || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
      !randomSerial(certificate.get())) {
    error = openSslError("cannot start a certificate");
    return nullptr;
  }
  // Valid from one hour before now until three days after, both relative to the current clock.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kBackdateSeconds);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kLifetimeSeconds);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Farrowcast devserver"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  // For a self-signed certificate the issuer name is copied from its own subject, so the subject
  // entries must be added first. The public key is set before the extensions because "hash" is
  // derived from it.
  X509* signer = issuer ? issuer : certificate.get();
  if (X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) != 1 ||
      X509_set_pubkey(certificate.get(), subjectKey) != 1) {
    error = openSslError("cannot name the certificate");
    return nullptr;
  }
  for (const Extension& extension : extensions) {
    if (!addExtension(certificate.get(), signer, extension.nid, extension.value)) {
      error = openSslError("cannot add a certificate extension");
      return nullptr;
    }
  }
  // Signed with SHA-256 by issuerKey, which the caller passes as the subject key when the
  // certificate is self-signed.
  if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) <= 0) {
    error = openSslError("cannot sign the certificate");
    return nullptr;
  }
  return certificate;
}

// Replaces the file atomically, readable by its owner only.
bool writePem(const std::filesystem::path& path, const std::function<int(BIO*)>& write, std::string& error) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) {
    error = openSslError("cannot encode PEM");
    return false;
  }
  char* data = nullptr;
  // The data pointer belongs to the BIO and stays valid until the BIO is freed after the write. A
  // negative length is treated as empty.
  const long size = BIO_get_mem_data(bio.get(), &data);
  const PrivateFolder folder(path.parent_path());
  if (auto failure = folder.replaceFile(
          path.filename().string(), std::string_view(data, static_cast<std::size_t>(std::max(size, 0L))))) {
    error = std::move(failure->reason);
    return false;
  }
  return true;
}

}  // namespace

std::optional<TlsCertificates> TlsCertificates::generate(const std::filesystem::path& where,
                                                         std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(where, ec);
  // If creating the folder fails, ec is already set and absolute is skipped; otherwise absolute
  // may set it. Either way the check below reports it, and the returned paths are absolute.
  const std::filesystem::path folder = ec ? where : std::filesystem::absolute(where, ec);
  if (ec) {
    error = "cannot create " + where.string() + ": " + ec.message();
    return std::nullopt;
  }
  // Each certificate gets its own P-256 key pair, generated fresh on every call.
  const Key caKey(EVP_EC_gen("P-256"));
  const Key serverKey(EVP_EC_gen("P-256"));
  if (!caKey || !serverKey) {
    error = openSslError("cannot generate keys");
    return std::nullopt;
  }
  const Certificate ca = makeCertificate(caKey.get(), "Farrowcast devserver CA", nullptr, caKey.get(),
                                         {{NID_basic_constraints, "critical,CA:TRUE"},
                                          {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                          {NID_subject_key_identifier, "hash"}},
                                         error);
  if (!ca)
    return std::nullopt;
  const Certificate server = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(),
                                             {{NID_basic_constraints, "critical,CA:FALSE"},
                                              {NID_key_usage, "critical,digitalSignature"},
                                              {NID_ext_key_usage, "serverAuth"},
                                              {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                              {NID_subject_key_identifier, "hash"},
                                              {NID_authority_key_identifier, "keyid:always"}},
                                             error);
  if (!server)
    return std::nullopt;

  TlsCertificates files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem"};
  // Written in the order key, server certificate, CA certificate. The && chain stops at the first
  // failure, whose reason stays in error, and files written before it are left in place.
  const bool written =
      writePem(
          files.serverKey,
          [&](BIO* bio) {
            return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
          },
          error) &&
      writePem(
          files.serverCertificate, [&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); }, error) &&
      writePem(
          files.caCertificate, [&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); }, error);
  if (!written)
    return std::nullopt;
  // The paths point at ca.pem, server.pem and server-key.pem in the folder.
  return files;
}

}  // namespace farrowcast::devserver

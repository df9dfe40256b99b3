// omniORB's TLS transport set up from our settings: the fleet's authority,
// this program's key and certificate, both sides verified, and the
// revocation list checked on every handshake. A refused peer gets one line
// naming its subject and the reason, at most once a minute per subject.
#include <rtm/SecureTransport.h>

#include "coil/Log.h"
#include "tls/ChangeRights.h"

#include <omniORB4/omniInterceptors.h>

#include <omniORB4/sslContext.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace RTC {
namespace tls {

namespace {

// omniORB keeps the pointers it is given, so the text lives here.
struct Files {
    std::string ca, key, crl, password;
};
Files& files()
{
    static Files storage;
    return storage;
}

std::string subjectOf(X509* cert)
{
    if (cert == nullptr)
        return "(no certificate)";
    char buffer[512];
    X509_NAME_oneline(X509_get_subject_name(cert), buffer, sizeof buffer);
    return buffer;
}

RefusalLines& handshakeRefusals()
{
    static RefusalLines lines;
    return lines;
}

bool shouldReport(const std::string& subject)
{
    return handshakeRefusals().shouldReport(subject, std::chrono::steady_clock::now());
}

ChangeRights& changeRights()
{
    static ChangeRights rights;
    return rights;
}

// Every request from another process passes here before its servant runs:
// one that changes something, from a peer whose certificate is not among
// those that may, gets NO_PERMISSION.
CORBA::Boolean guardChanges(omni::omniInterceptors::serverReceiveRequest_T::info_T& info)
{
    const char* operation = info.operation();
    if (operation == nullptr || !changesState(operation))
        return true;
    X509* cert = static_cast<X509*>(info.peerdetails());
    const std::string subject = cert ? subjectOf(cert) : std::string("(plain connection)");
    if (changeRights().allows(cert ? commonName(subject) : std::string()))
        return true;
    static RefusalLines lines;
    if (lines.shouldReport(subject, std::chrono::steady_clock::now()))
        log::warn(std::string("NO_PERMISSION: ") + subject + " may read but not call " + operation +
                  " (corba.ssl.change_subjects; further refusals of it this minute are not shown)");
    throw CORBA::NO_PERMISSION(0, CORBA::COMPLETED_NO);
}

int verifyPeer(int preverified, X509_STORE_CTX* store)
{
    if (preverified)
        return 1;
    const int error = X509_STORE_CTX_get_error(store);
    const std::string subject = subjectOf(X509_STORE_CTX_get_current_cert(store));
    if (shouldReport(subject))
        log::warn("TLS peer refused: " + subject + ": " + X509_verify_cert_error_string(error));
    return 0;
}

// The transport's context, with the revocation list added to the
// authority's store before any connection is made.
class FleetContext : public sslContext {
public:
    FleetContext(const char* ca, const char* key, const char* password)
        : sslContext(ca, key, password)
    { }

protected:
    void set_CA() override
    {
        sslContext::set_CA();
        const std::string& crl = files().crl;
        if (crl.empty())
            return;
        X509_STORE* store = SSL_CTX_get_cert_store(get_SSL_CTX());
        X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_file());
        if (lookup == nullptr || X509_load_crl_file(lookup, crl.c_str(), X509_FILETYPE_PEM) <= 0) {
            // Checked before the ORB started; a file changed since then
            // leaves the peers unchecked for revocation, which is said.
            log::error("cannot load corba.ssl.crl_file \"" + crl +
                       "\": revocations are not checked");
            return;
        }
        X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK);
        X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(get_SSL_CTX()), X509_V_FLAG_CRL_CHECK);
    }
};

// A revocation list is read once here, so a file that is no list fails the
// start with a line of ours rather than every handshake.
bool checkCrl(const std::string& path, std::string& problem)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), &std::fclose);
    X509_CRL* crl = file ? PEM_read_X509_CRL(file.get(), nullptr, nullptr, nullptr) : nullptr;
    if (crl == nullptr) {
        ERR_clear_error();
        problem = "cannot load corba.ssl.crl_file \"" + path + "\" (not a PEM revocation list)";
        return false;
    }
    X509_CRL_free(crl);
    return true;
}

} // namespace

bool prepareOrb(const Settings& settings, std::string& problem)
{
    if (!settings.on())
        return true;
    if (!settings.crlFile.empty() && !checkCrl(settings.crlFile, problem))
        return false;
    Files& kept = files();
    kept = Files{settings.caFile, settings.keyFile, settings.crlFile, settings.password};
    sslContext::verify_mode = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
    sslContext::verify_callback = &verifyPeer;
    // The transport reads the key only when a password is set; an
    // unencrypted key takes any.
    sslContext::singleton =
        new FleetContext(kept.ca.c_str(), kept.key.c_str(), kept.password.c_str());
    return true;
}

void guardChanges(const Settings& settings)
{
    if (!settings.on() || settings.changeSubjects.empty())
        return;
    changeRights() = ChangeRights(settings.changeSubjects);
    omniORB::getInterceptors()->serverReceiveRequest.add(&guardChanges);
}

} // namespace tls
} // namespace RTC

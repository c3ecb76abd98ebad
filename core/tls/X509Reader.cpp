#include "core/tls/X509Reader.h"

#include <QSslConfiguration>

#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace Tollgard::Core::Tls {
namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

X509Ptr Parse(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, der.size()));
}

QSslCertificate ToQt(X509* certificate)
{
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0) {
        return QSslCertificate();
    }
    QByteArray der(length, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(certificate, &out);
    return QSslCertificate(der, QSsl::Der);
}

QString Drain(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QString::fromUtf8(data, length);
}

QString NameText(const X509_NAME* name)
{
    if (!name) {
        return {};
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    // RFC 2253 order and escaping, but UTF-8 left readable and a space after
    // each comma.
    const unsigned long flags = (XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC;
    X509_NAME_print_ex(bio.get(), name, 0, flags);
    return Drain(bio.get());
}

} // namespace

QString X509Reader::SubjectName(const QSslCertificate& certificate)
{
    const X509Ptr x = Parse(certificate);
    return x ? NameText(X509_get_subject_name(x.get())) : QString();
}

QString X509Reader::IssuerName(const QSslCertificate& certificate)
{
    const X509Ptr x = Parse(certificate);
    return x ? NameText(X509_get_issuer_name(x.get())) : QString();
}

QString X509Reader::SerialNumber(const QSslCertificate& certificate)
{
    const X509Ptr x = Parse(certificate);
    if (!x) {
        return {};
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    i2a_ASN1_INTEGER(bio.get(), X509_get0_serialNumber(x.get()));
    return Drain(bio.get());
}

std::optional<QString> X509Reader::SignatureAlgorithm(const QSslCertificate& certificate)
{
    const X509Ptr x = Parse(certificate);
    if (!x) {
        return std::nullopt;
    }
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(nullptr, &algorithm, x.get());
    const ASN1_OBJECT* oid = nullptr;
    if (algorithm) {
        X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    }
    if (!oid || OBJ_length(oid) == 0) {
        return std::nullopt;
    }
    const int nid = OBJ_obj2nid(oid);
    if (nid != NID_undef) {
        if (const char* name = OBJ_nid2ln(nid)) {
            return QString::fromLatin1(name);
        }
    }
    // Asked for its length first: an OID has no upper bound on its size.
    const int length = OBJ_obj2txt(nullptr, 0, oid, 1);
    if (length <= 0) {
        return std::nullopt;
    }
    QByteArray dotted(length + 1, Qt::Uninitialized);
    if (OBJ_obj2txt(dotted.data(), length + 1, oid, 1) != length) {
        return std::nullopt;
    }
    return QString::fromLatin1(dotted.constData(), length);
}

std::optional<QString> X509Reader::SubjectAlternativeNameText(const QSslCertificate& certificate)
{
    const X509Ptr x = Parse(certificate);
    if (!x) {
        return std::nullopt;
    }
    const int index = X509_get_ext_by_NID(x.get(), NID_subject_alt_name, -1);
    if (index < 0) {
        return std::nullopt;
    }
    X509_EXTENSION* extension = X509_get_ext(x.get(), index);
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (X509V3_EXT_print(bio.get(), extension, 0, 0) != 1) {
        // An extension OpenSSL cannot decode: its bytes, like other unknown data.
        BIO_reset(bio.get());
        ASN1_STRING_print(bio.get(), X509_EXTENSION_get_data(extension));
    }
    return Drain(bio.get());
}

QList<QSslCertificate> X509Reader::BuildChain(const QSslCertificate& server, const QList<QSslCertificate>& sent)
{
    const X509Ptr leaf = Parse(server);
    if (!leaf) {
        return {};
    }
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    // The system's authorities through the hashed directory, which reads only
    // the few files named after an issuer the chain asks for. The default
    // paths would also parse the whole bundle file (every authority, some
    // hundred milliseconds) on each call, which every RDP connection and
    // certificate inspection waited for.
    if (X509_LOOKUP* directory = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir())) {
        X509_LOOKUP_add_dir(directory, nullptr, X509_FILETYPE_DEFAULT);
    }
    for (const QSslCertificate& authority : QSslConfiguration::defaultConfiguration().caCertificates()) {
        if (X509Ptr x = Parse(authority)) {
            X509_STORE_add_cert(store.get(), x.get());
        }
    }
    std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    for (const QSslCertificate& certificate : sent) {
        if (X509Ptr x = Parse(certificate)) {
            sk_X509_push(untrusted.get(), x.release());
        }
    }
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1) {
        return {server};
    }
    // Go on past every error (untrusted, expired, wrong purpose): the chain
    // is wanted for display, not for a verdict.
    X509_STORE_CTX_set_verify_cb(context.get(), [](int, X509_STORE_CTX*) { return 1; });
    X509_verify_cert(context.get());
    std::unique_ptr<STACK_OF(X509), StackFree> chain(X509_STORE_CTX_get1_chain(context.get()));
    if (!chain || sk_X509_num(chain.get()) == 0) {
        return {server};
    }
    QList<QSslCertificate> result;
    for (int i = 0; i < sk_X509_num(chain.get()); ++i) {
        result.append(ToQt(sk_X509_value(chain.get(), i)));
    }
    return result;
}

} // namespace Tollgard::Core::Tls

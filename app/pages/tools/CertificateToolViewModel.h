#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/FileRequest.h"
#include "app/framework/PageViewModel.h"
#include "core/tls/CertificateInspectionService.h"

#include <QAbstractListModel>
#include <QDateTime>

namespace Tollgard::App::Pages {

// One certificate of an inspected chain, as its card shows it.
struct CertificateCard {
    QString RoleLabel;
    QString Subject;
    QString Issuer;
    QString ValidFromText;
    QString ValidUntilText;
    Theme::Tone ValidUntilTone = Theme::Tone::None;
    QString Fingerprint;
    QString SerialNumber;
    QString SignatureAlgorithm;
    // Empty when the certificate names none.
    QString SubjectAlternativeNamesText;
    // What a download writes: the DER bytes, under this file name.
    QByteArray RawData;
    QString FileName;
};

class CertificateCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")

public:
    enum Role {
        RoleLabelRole = Qt::UserRole + 1,
        SubjectRole,
        IssuerRole,
        ValidFromRole,
        ValidUntilRole,
        ValidUntilToneRole,
        FingerprintRole,
        SerialNumberRole,
        SignatureAlgorithmRole,
        SubjectAlternativeNamesRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CertificateCard>& Cards() const { return m_cards; }
    void Replace(QList<CertificateCard> cards);

private:
    QList<CertificateCard> m_cards;
};

// The certificate chain any TLS server presents: a card per certificate
// (the server's own, the intermediates, the root) with its validity marked,
// and each card's certificate saved as a DER file where the user chooses
// (the save dialog starts in the download folder).
class CertificateToolViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool inspecting READ Inspecting NOTIFY inspectingChanged)
    Q_PROPERTY(CertificateCardModel* cards READ Cards CONSTANT)
    Q_PROPERTY(Tollgard::App::Framework::FileRequest* fileRequest READ Files CONSTANT)

public:
    CertificateToolViewModel(Core::Tls::ICertificateInspectionService& inspection, Framework::DialogService& dialogs,
                             QString downloadFolder);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/CertificateToolPage.qml")); }

    QString Host() const { return m_host; }
    void setHost(const QString& host);
    bool Inspecting() const { return m_inspecting; }
    CertificateCardModel* Cards() { return &m_cards; }
    Framework::FileRequest* Files() { return &m_files; }

    Q_INVOKABLE void inspect() { Run(InspectAsync()); }
    QCoro::Task<> InspectAsync();
    // Asks where to save the card's certificate and writes it there.
    Q_INVOKABLE void download(int index) { Run(DownloadAsync(index)); }
    QCoro::Task<> DownloadAsync(int index);

    // The cards of an inspection: the server's certificate, then the chain in
    // its order, the first self-issued element (else the last) as the root.
    static QList<CertificateCard> BuildCards(const QString& host, const Core::Tls::CertificateDetails& certificate,
                                             const QList<Core::Tls::CertificateDetails>& chain, const QDateTime& now);
    // A file name made from a host: only letters, digits, '.', '-' and '_'
    // survive, so a typed host never reaches another folder.
    static QString SafeFileStem(const QString& host);

Q_SIGNALS:
    void hostChanged();
    void inspectingChanged();

private:
    void SetInspecting(bool inspecting);

    Core::Tls::ICertificateInspectionService& m_inspection;
    Framework::DialogService& m_dialogs;
    QString m_downloadFolder;
    QString m_host;
    bool m_inspecting = false;
    CertificateCardModel m_cards;
    Framework::FileRequest m_files;
};

} // namespace Tollgard::App::Pages

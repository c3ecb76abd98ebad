#include "tests/support/OpenSslServer.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

OpenSslServer::OpenSslServer(const Options& options)
{
    // A port can be taken between the check and s_server's bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreeLoopbackPort();
        QStringList arguments = {
            QStringLiteral("s_server"), QStringLiteral("-accept"),        QStringLiteral("127.0.0.1:%1").arg(m_port),
            QStringLiteral("-cert"),    options.Identity.CertificatePath, QStringLiteral("-key"),
            options.Identity.KeyPath};
        if (!options.Chain.isEmpty()) {
            // -cert_chain takes one file; s_server reads every certificate in it.
            QByteArray pem;
            for (const auto& certificate : options.Chain) {
                pem += certificate.Certificate.toPem();
            }
            const QString chainPath = options.Identity.CertificatePath + QStringLiteral(".chain.pem");
            QFile chainFile(chainPath);
            if (chainFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                chainFile.write(pem);
            }
            arguments << QStringLiteral("-cert_chain") << chainPath;
        }
        if (options.Www) {
            arguments << QStringLiteral("-www");
        }
        arguments << options.Arguments;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QStringLiteral("openssl"), arguments);
        if (!m_process->waitForStarted(10'000)) {
            ADD_FAILURE() << "openssl s_server did not start";
            return;
        }
        // s_server prints ACCEPT once it listens.
        QElapsedTimer timer;
        timer.start();
        while (!m_output.contains("ACCEPT") && m_process->state() == QProcess::Running && timer.elapsed() < 10'000) {
            m_process->waitForReadyRead(100);
            m_output += m_process->readAll();
        }
        if (m_output.contains("ACCEPT")) {
            return;
        }
        m_process->kill();
        m_process->waitForFinished(5'000);
        m_output.clear();
    }
    ADD_FAILURE() << "openssl s_server never listened";
}

OpenSslServer::~OpenSslServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5'000);
    }
}

bool OpenSslServer::IsRunning() const { return m_process && m_process->state() == QProcess::Running; }

QByteArray OpenSslServer::Output()
{
    if (m_process) {
        m_output += m_process->readAll();
    }
    return m_output;
}

} // namespace Tollgard::Tests

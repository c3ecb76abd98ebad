#include "app/platform/BiometricAuthService.h"

#include "core/async/BlockingPool.h"

#include <QThreadPool>

#include <security/pam_appl.h>

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace Tollgard::App::Platform {
namespace {

QString CurrentUserName()
{
    // The real user id: the owner of the session, whatever the process may
    // have been granted since.
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Overwrites the bytes before they are freed, so the password does not stay
// in freed heap memory.
void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        ::explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
    bytes.clear();
}

struct Conversation {
    QByteArray User;
    QByteArray Password;
};

// Answers PAM's prompts: the password for hidden prompts, the user name for
// visible ones; informational messages need no answer.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG) {
        return PAM_CONV_ERR;
    }
    const auto* conversation = static_cast<const Conversation*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!replies) {
        return PAM_BUF_ERR;
    }
    for (int i = 0; i < count; ++i) {
        const char* answer = nullptr;
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            answer = conversation->Password.constData();
            break;
        case PAM_PROMPT_ECHO_ON:
            answer = conversation->User.constData();
            break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            continue;
        default:
            for (int j = 0; j < i; ++j) {
                if (replies[j].resp) {
                    ::explicit_bzero(replies[j].resp, std::strlen(replies[j].resp));
                    std::free(replies[j].resp);
                }
            }
            std::free(replies);
            return PAM_CONV_ERR;
        }
        replies[i].resp = ::strdup(answer);
        if (!replies[i].resp) {
            for (int j = 0; j < i; ++j) {
                std::free(replies[j].resp);
            }
            std::free(replies);
            return PAM_BUF_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

// libpam, loaded by the first check rather than with the program: nothing
// of the start needs it, and each library loaded with the program makes every
// later symbol lookup of the process longer.
struct PamLibrary {
    decltype(&::pam_start) Start = nullptr;
    decltype(&::pam_end) End = nullptr;
    decltype(&::pam_authenticate) Authenticate = nullptr;
    decltype(&::pam_acct_mgmt) AccountManagement = nullptr;

    // Null when libpam cannot be loaded: then nothing can be checked.
    static const PamLibrary* Get()
    {
        static const std::optional<PamLibrary> loaded = Load();
        return loaded ? &*loaded : nullptr;
    }

private:
    static std::optional<PamLibrary> Load()
    {
        // Never unloaded: the modules it loads stay too.
        void* library = ::dlopen("libpam.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            return std::nullopt;
        }
        PamLibrary pam;
        pam.Start = reinterpret_cast<decltype(&::pam_start)>(::dlsym(library, "pam_start"));
        pam.End = reinterpret_cast<decltype(&::pam_end)>(::dlsym(library, "pam_end"));
        pam.Authenticate = reinterpret_cast<decltype(&::pam_authenticate)>(::dlsym(library, "pam_authenticate"));
        pam.AccountManagement = reinterpret_cast<decltype(&::pam_acct_mgmt)>(::dlsym(library, "pam_acct_mgmt"));
        if (!pam.Start || !pam.End || !pam.Authenticate || !pam.AccountManagement) {
            return std::nullopt;
        }
        return pam;
    }
};

struct PamSession {
    const PamLibrary& Pam;
    pam_handle_t* Handle = nullptr;
    int Status = PAM_SUCCESS;
    ~PamSession()
    {
        if (Handle) {
            Pam.End(Handle, Status);
        }
    }
};

bool CanStart(const QByteArray& user)
{
    const PamLibrary* pam = PamLibrary::Get();
    if (user.isEmpty() || !pam) {
        return false;
    }
    Conversation conversation{user, {}};
    const pam_conv conv{Converse, &conversation};
    PamSession session{*pam};
    session.Status =
        pam->Start(BiometricAuthService::ServiceName.toUtf8().constData(), user.constData(), &conv, &session.Handle);
    return session.Status == PAM_SUCCESS;
}

bool Check(const QByteArray& user, QByteArray password)
{
    const PamLibrary* pam = PamLibrary::Get();
    if (!pam) {
        Wipe(password);
        return false;
    }
    Conversation conversation{user, std::move(password)};
    const pam_conv conv{Converse, &conversation};
    PamSession session{*pam};
    session.Status =
        pam->Start(BiometricAuthService::ServiceName.toUtf8().constData(), user.constData(), &conv, &session.Handle);
    bool accepted = false;
    if (session.Status == PAM_SUCCESS) {
        session.Status = pam->Authenticate(session.Handle, PAM_DISALLOW_NULL_AUTHTOK);
        if (session.Status == PAM_SUCCESS) {
            // A locked or expired account is refused; one whose password
            // merely wants changing still proves its owner.
            session.Status = pam->AccountManagement(session.Handle, PAM_DISALLOW_NULL_AUTHTOK);
            accepted = session.Status == PAM_SUCCESS || session.Status == PAM_NEW_AUTHTOK_REQD;
        }
    }
    Wipe(conversation.Password);
    return accepted;
}

} // namespace

const QString BiometricAuthService::ServiceName = QStringLiteral("tollgard");

BiometricAuthService::BiometricAuthService() : m_userName(CurrentUserName()) {}

BiometricAuthService::BiometricAuthService(QString userName) : m_userName(std::move(userName)) {}

QCoro::Task<bool> BiometricAuthService::IsAvailableAsync()
{
    // pam_start reads the policy and loads its modules: off the UI thread,
    // which asks while it builds the settings tab at start-up.
    const QByteArray user = m_userName.toLocal8Bit();
    auto probe = [user] { return CanStart(user); };
    co_return co_await Core::Async::RunBlocking(*QThreadPool::globalInstance(), probe,
                                                Core::Async::CancellationToken::None());
}

QCoro::Task<bool> BiometricAuthService::AuthenticateAsync(QString /*reason*/, QString password,
                                                          Core::Async::CancellationToken token)
{
    // Nothing typed proves nothing, whatever the policy would say about an
    // empty password.
    if (password.isEmpty() || m_userName.isEmpty()) {
        co_return false;
    }
    auto user = m_userName.toLocal8Bit();
    auto secret = std::make_shared<QByteArray>(password.toUtf8());
    password.fill(QChar(u'\0'));
    // pam_authenticate blocks (and delays a refusal on purpose): keep it off
    // the UI thread.
    auto check = [user, secret] { return Check(user, std::exchange(*secret, {})); };
    bool accepted = false;
    try {
        accepted = co_await Core::Async::RunBlocking(*QThreadPool::globalInstance(), check, token);
    } catch (const std::exception&) {
        accepted = false;
    }
    Wipe(*secret);
    co_return accepted;
}

} // namespace Tollgard::App::Platform

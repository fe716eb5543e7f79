/*
 * Turns the process environment into checked start settings. One part pins the C library's time
 * zone to the zone that the system link names; the other copies the profile folder, extra
 * certificate and PBX host into the hooks. Values already present in the hooks win over the
 * environment. An unusable variable stops the start with an exception, whereas an unusable time
 * zone link simply leaves TZ unset.
 */
#include "talvano/main/start_environment.h"

#include "platform/rest/extra_ca.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace talvano {

namespace {

// The value as one printable line: control characters are written as \xNN.
QString printable(const QString& text) {
    QString out;
    for (const QChar c : text) {
        // Two hex digits, padded with zero: a tab becomes \x09 and the delete character \x7f. This
        // keeps a rejected value from breaking the error message into several lines.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

// Each label has 1 to 63 letters, digits or hyphens and neither starts nor ends with a hyphen.
// Labels made of digits pass, so a dotted IPv4 address is accepted here too.
bool isDnsName(const QString& name) {
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    QString bare = name;
    // One trailing dot, the mark of a fully qualified name, is not counted. A second one leaves an
    // empty label, which the pattern refuses.
    if (bare.endsWith(QLatin1Char('.'))) {
        bare.chop(1);
    }
    if (bare.isEmpty() || bare.size() > 253) {
        return false;
    }
    const QStringList labels = bare.split(QLatin1Char('.'));
    return std::all_of(labels.begin(), labels.end(),
                       [](const QString& part) { return label.match(part).hasMatch(); });
}

} // namespace

// Exactly one field of the result is filled: the host on success, the problem otherwise. The
// general refusals run first, so the parsing below sees neither blanks nor a scheme, path or user
// name, and the reason given is the most specific one.
CheckedPbxHost checkPbxHost(const QString& text) {
    const auto refuse = [](const QString& why) { return CheckedPbxHost{QString(), why}; };
    if (text.isEmpty()) {
        return refuse(QStringLiteral("it is empty"));
    }
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            return refuse(QStringLiteral("it holds blanks or control characters"));
        }
    }
    if (text.contains(QStringLiteral("://"))) {
        return refuse(QStringLiteral("leave out the scheme"));
    }
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('?'), QLatin1Char('#')}) {
        if (text.contains(c)) {
            return refuse(QStringLiteral("leave out any path"));
        }
    }
    if (text.contains(QLatin1Char('@'))) {
        return refuse(QStringLiteral("leave out any user name"));
    }

    QString host = text;
    QString port;
    // For "[::1]:8443" the bracket closes at index 4, the rest is ":8443", the port "8443" and the
    // host "[::1]". The brackets stay in the result, because the address's own colons could not be
    // told from the port's otherwise; they are removed only for the address check.
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return refuse(QStringLiteral("the IPv6 address has no closing bracket"));
        }
        const QString rest = host.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':'))) {
            return refuse(QStringLiteral("only a port may follow the IPv6 address"));
        }
        port = rest.mid(1);
        host = host.left(close + 1);
        const QHostAddress address(host.mid(1, host.size() - 2));
        if (address.protocol() != QAbstractSocket::IPv6Protocol) {
            return refuse(QStringLiteral("the address in brackets is no IPv6 address"));
        }
        if (rest == QStringLiteral(":")) {
            return refuse(QStringLiteral("the port is empty"));
        }
    } else {
        // For "pbx.example.com:8443" the colon is at index 15, which gives the host before it and
        // the port after it. A second colon means an IPv6 address without brackets, where the port
        // could not be told apart.
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            if (host.indexOf(QLatin1Char(':'), colon + 1) >= 0) {
                return refuse(QStringLiteral("an IPv6 address goes in brackets"));
            }
            port = host.mid(colon + 1);
            if (port.isEmpty()) {
                return refuse(QStringLiteral("the port is empty"));
            }
            host = host.left(colon);
        }
        // A name in another script is sent in its ASCII form.
        const bool plain = std::all_of(host.begin(), host.end(), [](QChar c) { return c.unicode() < 0x80; });
        // For example, "bücher.example" becomes "xn--bcher-kva.example". The conversion gives an
        // empty result for a name it cannot encode, hence the emptiness test that follows.
        const QString ascii = plain ? host : QString::fromLatin1(QUrl::toAce(host));
        if (ascii.isEmpty() || !isDnsName(ascii)) {
            return refuse(QStringLiteral("\"%1\" is not a host name").arg(host));
        }
        host = ascii;
    }
    if (!port.isEmpty()) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        // toInt() gives 0 when it fails, which the range test refuses. The pattern is needed as
        // well, because toInt() would accept a sign, as in "+443".
        const int number = port.toInt();
        if (!digits.match(port).hasMatch() || number < 1 || number > 65535) {
            return refuse(QStringLiteral("the port must be a number from 1 to 65535"));
        }
        // The port is written back from the number, so "08443" ends as "8443".
        host += QLatin1Char(':') + QString::number(number);
    }
    return CheckedPbxHost{host, QString()};
}

std::optional<std::string> linkedTimeZoneName(const std::string& localtime, const std::string& zoneFolder) {
    char target[4096];
    const ssize_t length = ::readlink(localtime.c_str(), target, sizeof target);
    // readlink() adds no terminating null and cuts a long target silently, so a completely filled
    // buffer counts as too long. A negative length covers a missing file or one that is not a
    // link.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return std::nullopt;
    const std::string_view path(target, static_cast<std::size_t>(length));
    // The marker is 9 characters long. In "/usr/share/zoneinfo/Europe/Paris" it starts at 11, so
    // the name begins at 20 and is "Europe/Paris". Searching from the end picks the last such
    // folder in the path.
    const auto at = path.rfind("zoneinfo/");
    if (at == std::string_view::npos || at + 9 == path.size())
        return std::nullopt;
    std::string name(path.substr(at + 9));
    // A name the C library would read as a rule rather than a file, or from elsewhere.
    if (name.front() == '/' || name.find("..") != std::string::npos || name.find(',') != std::string::npos)
        return std::nullopt;
    // stat() follows links, so equal device and inode numbers prove that both paths reach the same
    // file. Without this, TZ could name a zone that the folder lacks or that differs from the
    // system's.
    struct stat linked {};
    struct stat named {};
    if (::stat(localtime.c_str(), &linked) != 0 || ::stat((zoneFolder + '/' + name).c_str(), &named) != 0 ||
        linked.st_dev != named.st_dev || linked.st_ino != named.st_ino)
        return std::nullopt;
    return name;
}

void pinLocalTimeZone() {
    // A TZ that is set but empty counts as the user's choice and is kept.
    if (std::getenv("TZ") != nullptr)
        return;
    const char* folder = std::getenv("TZDIR");
    // An unset or empty TZDIR falls back to the usual zone folder.
    const auto name = linkedTimeZoneName("/etc/localtime", folder && *folder ? folder : "/usr/share/zoneinfo");
    if (name)
        ::setenv("TZ", name->c_str(), 0);
}

void applyStartEnvironment(AppHooks& hooks, const QProcessEnvironment& environment) {
    // An empty folder would otherwise resolve to the working directory, so it is refused. A
    // relative path is made absolute here, which keeps the profile in place if the working
    // directory changes later.
    if (hooks.applicationSupport.isEmpty() && environment.contains(profileFolderVariable)) {
        const QString folder = environment.value(profileFolderVariable);
        if (folder.isEmpty()) {
            throw std::runtime_error(
                QStringLiteral("%1 is set but empty").arg(profileFolderVariable).toStdString());
        }
        hooks.applicationSupport = QDir::cleanPath(QDir(folder).absolutePath());
    }
    if (!hooks.pbxCaCertificate && environment.contains(pbxCaFileVariable)) {
        try {
            hooks.pbxCaCertificate = platform::readExtraCaFile(environment.value(pbxCaFileVariable));
        } catch (const platform::ExtraCaError& e) {
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(pbxCaFileVariable, QString::fromUtf8(e.what())).toStdString());
        }
    }
    if (!hooks.pbxHost && environment.contains(pbxHostVariable)) {
        // The raw value is made printable for the message only; the hook receives the normalized
        // host from the check.
        const QString value = environment.value(pbxHostVariable);
        const CheckedPbxHost checked = checkPbxHost(value);
        if (!checked.problem.isEmpty()) {
            throw std::runtime_error(
                QStringLiteral("%1: \"%2\" is not a host or host:port (%3), for example pbx.example.com or "
                               "pbx.example.com:8443")
                    .arg(pbxHostVariable, printable(value), checked.problem)
                    .toStdString());
        }
        hooks.pbxHost = checked.host;
    }
}

} // namespace talvano

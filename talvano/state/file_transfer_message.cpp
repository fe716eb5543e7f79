/*
 * Writes and reads the small XML document that two peers exchange about a transfer, and checks the
 * name and size a peer sent. Parsing leaves an absent child empty, so the caller decides which
 * fields it needs. The two checks return nothing and do not throw, which lets the caller choose
 * between an error and a decline.
 */
#include "talvano/state/file_transfer_message.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <stdexcept>

namespace talvano {

QString FileTransferMessage::write(const QString& type, const QString& name, std::int64_t size,
                                   const QString& hashWithMark) {
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(false);
    writer.writeStartElement(QStringLiteral("message"));
    writer.writeTextElement(QStringLiteral("type"), type);
    writer.writeTextElement(QStringLiteral("name"), name);
    writer.writeTextElement(QStringLiteral("size"), QString::number(size));
    writer.writeTextElement(QStringLiteral("hash"), hashWithMark);
    writer.writeTextElement(QStringLiteral("offset"), QStringLiteral("0"));
    writer.writeEndElement();
    return xml;
}

FileTransferMessage FileTransferMessage::parse(const QString& xml) {
    QXmlStreamReader reader(xml);
    FileTransferMessage message;
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Depth 1 is the root and depth 2 its direct children.
            if (depth == 2) {
                const QString name = reader.name().toString();
                // Only text belongs in a child: anything else fails the read below.
                const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                // readElementText has already consumed the end tag, so no EndElement token will
                // lower the depth for this child.
                --depth;
                std::optional<QString>* slot = nullptr;
                if (name == QLatin1String("type")) {
                    slot = &message.type;
                } else if (name == QLatin1String("name")) {
                    slot = &message.name;
                } else if (name == QLatin1String("size")) {
                    slot = &message.size;
                } else if (name == QLatin1String("hash")) {
                    slot = &message.hash;
                }
                if (slot != nullptr && !*slot) {
                    *slot = text;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // An error also ends the loop, so a broken document throws here and the fields read so far are
    // not returned.
    if (reader.hasError()) {
        throw std::invalid_argument("file transfer message is not well-formed XML: " +
                                    reader.errorString().toStdString());
    }
    return message;
}

std::optional<QString> safeIncomingFileName(const QString& sent) {
    QString name = sent;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "a/b\c.txt" gives "c.txt", while "docs/" gives an empty name, which is refused below.
    name = name.section(QLatin1Char('/'), -1);
    // The limit counts UTF-8 bytes: 130 letters of two bytes each make 260 and are refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.toUtf8().size() > 255) {
        return std::nullopt;
    }
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar(0x7f)) {
            return std::nullopt;
        }
    }
    return name;
}

std::optional<std::int64_t> incomingFileSize(const QString& text) {
    // toLongLong alone would accept a sign or spaces around the number.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong size = text.toLongLong(&ok, 10);
    // Empty text passes the loop and fails here, as does a number too large for 64 bits.
    if (!ok || size < 0) {
        return std::nullopt;
    }
    return size;
}

} // namespace talvano

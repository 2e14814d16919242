#include "mime.h"

#include "net_libraries.h"
#include "platform/codec.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <climits>
#include <gmime/gmime.h>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::mime {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GString = std::unique_ptr<char, GFree>;

struct OptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

QString blankControls(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text;
}

QByteArray unfold(QByteArray raw) {
    raw.replace("\r\n", "\n");
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\n' && (i + 1 == raw.size() || raw[i + 1] == ' ' || raw[i + 1] == '\t'))
            continue;
        out.append(raw[i]);
    }
    return out;
}

QByteArray decodeQ(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out.append(' ');
        } else if (c == '=' && i + 2 < text.size()) {
            bool ok = false;
            const int value = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 2;
            } else {
                out.append(c);
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

// One piece of a header value: raw text, or the decoded bytes of encoded words in one charset.
struct Piece {
    bool encoded = false;
    QByteArray charset;
    QByteArray bytes;
};

std::vector<Piece> pieces(const QByteArray& raw) {
    static const QRegularExpression word(QStringLiteral("=\\?([^?\\s]+)\\?([bBqQ])\\?([^?\\s]*)\\?="));
    // Latin-1 keeps every byte as one character, so offsets match the bytes.
    const QString text = QString::fromLatin1(raw);
    std::vector<Piece> out;
    qsizetype at = 0;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray between = raw.mid(at, m.capturedStart() - at);
        const bool onlyBlanks = between.trimmed().isEmpty();
        if (!(onlyBlanks && !out.empty() && out.back().encoded) && !between.isEmpty())
            out.push_back({false, {}, between});
        QByteArray charset = m.captured(1).toLatin1();
        if (const qsizetype star = charset.indexOf('*'); star >= 0)
            charset.truncate(star); // RFC 2231 language
        const QByteArray payload = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).compare(QStringLiteral("b"), Qt::CaseInsensitive) == 0
                                     ? QByteArray::fromBase64(payload)
                                     : decodeQ(payload);
        if (!out.empty() && out.back().encoded &&
            out.back().charset.compare(charset, Qt::CaseInsensitive) == 0)
            out.back().bytes.append(bytes);
        else
            out.push_back({true, charset, bytes});
        at = m.capturedEnd();
    }
    if (at < raw.size())
        out.push_back({false, {}, raw.mid(at)});
    return out;
}

QString decodePiece(const Piece& piece) {
    return piece.encoded ? codec::decodeMail(piece.bytes, piece.charset) : codec::guessMail(piece.bytes);
}

// The value with every encoded word and 8-bit run as UTF-8, for GMime's address parser: its own
// decoding would go through glibc's tables.
QByteArray asUtf8Header(const QByteArray& raw) {
    QByteArray out;
    for (const Piece& piece : pieces(unfold(raw))) {
        const QString text = blankControls(decodePiece(piece));
        if (piece.encoded)
            out += "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
        else
            out += text.toUtf8();
    }
    return out;
}

QByteArray rawHeader(GMimeObject* object, const char* name) {
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    if (!list)
        return {};
    GMimeHeader* header = g_mime_header_list_get_header(list, name);
    if (!header)
        return {};
    const char* raw = g_mime_header_get_raw_value(header);
    return raw ? QByteArray(raw) : QByteArray();
}

// What an address text leaves open at its end, read as GMime's address parser reads it:
// parentheses outside quoted text, quotes outside comments, a backslash escaping the next character
// inside either; a domain literal after an '@' ("[192.0.2.1]") holds none of them, up to its ']'.
struct Open {
    int comments = 0;
    bool quoted = false;
    bool escaped = false; // a backslash waits for its character
    bool any() const { return comments > 0 || quoted || escaped; }
};

Open openAt(const QByteArray& text) {
    Open open;
    bool afterAt = false; // an '@' and blanks only since, outside quotes and comments
    bool literal = false;
    for (const char c : text) {
        if (literal) {
            literal = c != ']';
            continue;
        }
        const bool plain = !open.escaped && !open.quoted && open.comments == 0;
        if (plain && c == '[' && afterAt) {
            literal = true;
            afterAt = false;
            continue;
        }
        if (plain && c != ' ' && c != '\t')
            afterAt = c == '@';
        if (open.escaped)
            open.escaped = false;
        else if (c == '\\')
            open.escaped = open.quoted || open.comments > 0;
        else if (c == '"' && open.comments == 0)
            open.quoted = !open.quoted;
        else if (!open.quoted && c == '(')
            ++open.comments;
        else if (!open.quoted && c == ')' && open.comments > 0)
            --open.comments;
    }
    return open;
}

// What closes all of it: a blank for a waiting backslash (a closing mark right after it would be
// taken as escaped), the quote, then the comments.
QByteArray closing(const Open& open) {
    QByteArray out;
    if (open.escaped)
        out += ' ';
    if (open.quoted)
        out += '"';
    out += QByteArray(open.comments, ')');
    return out;
}

// What an address text leaves open read as GMime skips a comment, whichever character it starts
// one at: from a '(', a backslash escapes the next character and nothing else is special, neither
// quotes nor domain literals. Parsers disagree on where quoted text and literals begin in broken
// text, and GMime's own parser starts afresh after a ',' or ';' it meets inside what was read as
// quoted, so no reading of quotes is trusted here: every '(' has to find its ')'.
struct Unclosed {
    int parens = 0;         // the ')' still wanted at the end
    bool backslash = false; // the text ends in a backslash that would escape the next character
};

Unclosed unclosedAnywhere(const QByteArray& text) {
    // level[i]: the unescaped '(' less the unescaped ')' up to character i; a comment skipped from
    // a '(' at p closes at the first q > p where the level falls below level[p].
    std::vector<int> level(size_t(text.size()));
    int run = 0;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '(')
            ++run;
        else if (c == ')')
            --run;
        level[size_t(i)] = run;
    }
    Unclosed out;
    out.backslash = escaped;
    int lowest = run; // the lowest level after the character at hand
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == '(' && lowest >= level[size_t(i)])
            out.parens = std::max(out.parens, run - level[size_t(i)] + 1);
        lowest = std::min(lowest, level[size_t(i)]);
    }
    return out;
}

// What closes an address text whatever GMime reads as quoted: what closes it as read above, and
// as many ')' as leave no '(' unclosed wherever a comment is begun. Those go inside the quote left
// open, where they are plain text; where there is none, a ')' past the comments is a stray one,
// which GMime skips.
QByteArray safeClosing(const Open& open, const QByteArray& text) {
    const Unclosed anywhere = unclosedAnywhere(text);
    QByteArray out;
    if (open.escaped || anywhere.backslash)
        out += ' ';
    if (open.quoted)
        out += QByteArray(anywhere.parens, ')') + '"';
    else
        out += QByteArray(std::max(open.comments, anywhere.parens), ')');
    return out;
}

// The name of the address header a line begins, lower-cased; empty for any other line.
QByteArray addressHeaderName(const QByteArray& line) {
    static const QList<QByteArray> kNames{"from",      "sender",    "reply-to",    "to",
                                          "cc",        "bcc",       "resent-from", "resent-sender",
                                          "resent-to", "resent-cc", "resent-bcc",  "resent-reply-to"};
    // GMime takes the name with blanks before its colon too.
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return {};
    const QByteArray name = line.left(colon).trimmed().toLower();
    return kNames.contains(name) ? name : QByteArray();
}

// The line without its CR.
QByteArray bare(const QByteArray& line) {
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// The message with every comment and quoted text of its address fields closed at the field's end.
// GMime parses those fields itself while it takes the message apart and loses memory on an
// address followed by a comment that is never closed; such a field is broken either way. Only the
// message's own header block is touched, the body's lines never: GMime reads no other block as a
// message's header (a message inside this one is read on its own, by readBytes). The first From
// field's value as it came is kept in `from` (its lines joined by CRLF), for it is shown.
QByteArray closeAddressComments(const QByteArray& raw, QByteArray& from) {
    if (!raw.contains('(') && !raw.contains('"'))
        return raw;
    qsizetype end = 0; // of the header block: where its blank line starts
    while (end < raw.size()) {
        const qsizetype newline = raw.indexOf('\n', end);
        const qsizetype next = newline < 0 ? raw.size() : newline;
        if (bare(raw.mid(end, next - end)).isEmpty())
            break;
        end = next + 1;
    }
    end = std::min(end, raw.size());
    QList<QByteArray> lines = raw.left(end).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        qsizetype last = i;
        while (last + 1 < lines.size() &&
               (lines[last + 1].startsWith(' ') || lines[last + 1].startsWith('\t')))
            ++last;
        if (const QByteArray name = addressHeaderName(lines[i]); !name.isEmpty()) {
            QByteArray field;
            for (qsizetype k = i; k <= last; ++k)
                field += bare(lines[k]);
            if (name == "from" && from.isNull()) {
                from = bare(lines[i]).mid(lines[i].indexOf(':') + 1);
                for (qsizetype k = i + 1; k <= last; ++k)
                    from += "\r\n" + bare(lines[k]);
            }
            const QByteArray value = field.mid(field.indexOf(':') + 1);
            if (const QByteArray close = safeClosing(openAt(value), value); !close.isEmpty()) {
                QByteArray& tail = lines[last];
                tail.insert(tail.endsWith('\r') ? tail.size() - 1 : tail.size(), close);
            }
        }
        i = last;
    }
    return lines.join('\n') + raw.mid(end);
}

// The sender as shown: the field as it came, its quote or comments left open closed, read by
// GMime only when nothing can be left open in it, as written otherwise.
QString formatFrom(const QByteArray& field) {
    if (field.trimmed().isEmpty())
        return {};
    const QByteArray raw = field + closing(openAt(field));
    const QByteArray utf8 = asUtf8Header(raw);
    if (!commentsClosed(utf8))
        return decodeHeader(raw);
    std::unique_ptr<GMimeParserOptions, OptionsFree> options(g_mime_parser_options_new());
    g_mime_parser_options_set_rfc2047_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    GPtr<InternetAddressList> list(internet_address_list_parse(options.get(), utf8.constData()));
    InternetAddress* first = nullptr;
    if (list && internet_address_list_length(list.get()) > 0) {
        first = internet_address_list_get_address(list.get(), 0);
        if (INTERNET_ADDRESS_IS_GROUP(first)) {
            InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(first));
            first = members && internet_address_list_length(members) > 0
                        ? internet_address_list_get_address(members, 0)
                        : nullptr;
        }
    }
    if (!first || !INTERNET_ADDRESS_IS_MAILBOX(first))
        return decodeHeader(raw);
    const char* name = internet_address_get_name(first);
    if (name) {
        const QString clean = blankControls(QString::fromUtf8(name)).simplified();
        internet_address_set_name(first, clean.isEmpty() ? nullptr : clean.toUtf8().constData());
    }
    const GString text(internet_address_to_string(first, nullptr, FALSE));
    return blankControls(QString::fromUtf8(text.get())).trimmed();
}

QString formatDate(GMimeMessage* message) {
    const QByteArray raw = rawHeader(GMIME_OBJECT(message), "Date");
    if (GDateTime* date = g_mime_message_get_date(message)) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));
        return when.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    }
    return decodeHeader(raw);
}

QByteArray content(GMimePart* part) {
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return {};
    GPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(wrapper, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// The charset an HTML text names in a <meta> near its start (charset="…", or charset=… in the
// content of an http-equiv one), as a browser takes it: UTF-16 and UTF-32 named in bytes that hold
// ASCII tags are UTF-8, Latin-1 is its superset windows-1252. Empty for none.
QByteArray metaCharset(const QByteArray& html) {
    const QByteArray head = html.left(8192).toLower();
    for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 5)) {
        qsizetype end = head.indexOf('>', at);
        if (end < 0)
            end = head.size();
        const QByteArray tag = head.mid(at + 5, end - at - 5);
        for (qsizetype name = tag.indexOf("charset"); name >= 0; name = tag.indexOf("charset", name + 7)) {
            qsizetype k = name + 7;
            while (k < tag.size() && (tag[k] == ' ' || tag[k] == '\t' || tag[k] == '\r' || tag[k] == '\n'))
                ++k;
            if (k >= tag.size() || tag[k] != '=')
                continue;
            ++k;
            while (k < tag.size() && (tag[k] == ' ' || tag[k] == '\t' || tag[k] == '"' || tag[k] == '\''))
                ++k;
            qsizetype stop = k;
            while (stop < tag.size() && (std::isalnum(uchar(tag[stop])) || tag[stop] == '-' ||
                                         tag[stop] == '_' || tag[stop] == '.' || tag[stop] == ':'))
                ++stop;
            const QByteArray label = tag.mid(k, stop - k);
            if (label.isEmpty())
                continue;
            if (label.startsWith("utf-16") || label.startsWith("utf-32") || label == "utf16" || label == "utf32")
                return "utf-8";
            if (label == "iso-8859-1" || label == "iso8859-1" || label == "iso_8859-1" || label == "latin1" ||
                label == "l1" || label == "x-user-defined")
                return "windows-1252";
            return label;
        }
    }
    return {};
}

// The part's text; an HTML part without a charset of its own in its type in the one its <meta>
// names.
QString partText(GMimePart* part, bool html) {
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    const QByteArray bytes = content(part);
    QByteArray label = charset ? QByteArray(charset).trimmed() : QByteArray();
    if (html && label.isEmpty())
        label = metaCharset(bytes);
    return codec::decodeMail(bytes, label);
}

QString bodyLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// A Content-Type GMime could not parse (no subtype, empty) comes out as application/octet-stream;
// RFC 2045 reads such a part as plain text.
bool unparsedType(GMimeObject* object, GMimeContentType* type) {
    if (!g_mime_content_type_is_type(type, "application", "octet-stream"))
        return false;
    const QByteArray raw = rawHeader(object, "Content-Type");
    if (raw.isNull())
        return false;
    // The type as written, up to its parameters or a comment.
    qsizetype end = 0;
    while (end < raw.size() && raw[end] != ';' && raw[end] != '(')
        ++end;
    return raw.left(end).simplified().toLower().replace(" ", "") != "application/octet-stream";
}

// What a message shows, part by part in the order of the message.
struct Item {
    enum class Kind { Text, NamedText, Message, Attachment };
    Kind kind;
    QString name; // NamedText, Attachment
    QString text; // Text, NamedText: decoded, HTML still HTML
    bool html = false;
    QByteArray bytes; // Message: as its part holds them, transfer encoding undone
};
using Items = std::vector<Item>;

bool isMessage(GMimeContentType* type) {
    return type && std::any_of(std::begin(mail_transfer::internal::kMessageSubtypes),
                               std::end(mail_transfer::internal::kMessageSubtypes), [&](const char* subtype) {
                                   return g_mime_content_type_is_type(type, "message", subtype);
                               });
}

// How well a branch of an alternative shows as text: plain text of its own best (the sender's own
// lines), then HTML, then neither.
int textRank(const Items& items) {
    for (const Item& item : items) {
        // A plain text of blanks alone (some mailers send one beside their HTML) is no text.
        if (item.kind == Item::Kind::Text && (item.html || !item.text.trimmed().isEmpty()))
            return item.html ? 1 : 2;
    }
    return 0;
}

void walk(GMimeObject* object, Items& out);

// The alternatives' best branch is shown, the last of the best kind as the sender ordered them;
// of the others only their files are listed. Without a text in any branch, all of them are.
void walkAlternative(GMimeMultipart* multipart, Items& out) {
    const int count = g_mime_multipart_get_count(multipart);
    std::vector<Items> branches(size_t(std::max(count, 0)));
    size_t best = 0;
    int bestRank = -1;
    for (size_t i = 0; i < branches.size(); ++i) {
        walk(g_mime_multipart_get_part(multipart, int(i)), branches[i]);
        if (const int rank = textRank(branches[i]); rank >= bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    for (size_t i = 0; i < branches.size(); ++i) {
        for (Item& item : branches[i]) {
            if (bestRank == 0 || i == best)
                out.push_back(std::move(item));
            else if (item.kind == Item::Kind::Attachment || item.kind == Item::Kind::NamedText)
                out.push_back({Item::Kind::Attachment, item.name, {}, false, {}});
        }
    }
}

void walk(GMimeObject* object, Items& out) {
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        GMimeContentType* type = g_mime_object_get_content_type(object);
        if (type && g_mime_content_type_is_type(type, "multipart", "alternative")) {
            walkAlternative(multipart, out);
            return;
        }
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            walk(g_mime_multipart_get_part(multipart, i), out);
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (isMessage(type)) {
        out.push_back({Item::Kind::Message, {}, {}, false, content(part)});
        return;
    }
    const char* filename = g_mime_part_get_filename(part);
    const QString name = filename ? blankControls(QString::fromUtf8(filename)).trimmed() : QString();
    const bool plain =
        !type || g_mime_content_type_is_type(type, "text", "plain") || unparsedType(object, type);
    const bool html = !plain && g_mime_content_type_is_type(type, "text", "html");
    if (g_mime_part_is_attachment(part) || !(plain || html)) {
        if (filename)
            out.push_back({Item::Kind::Attachment, name, {}, false, {}});
        return;
    }
    out.push_back({filename ? Item::Kind::NamedText : Item::Kind::Text, name, partText(part, html), html, {}});
}

// Forwards inside forwards are shown this deep; deeper ones are left out.
constexpr int kForwardDepth = 8;

struct Read {
    QString subject;
    QString from;
    QString date;
    QString text; // LF or CRLF lines
};

// A text after the text before it: on a line of its own, after a blank line.
void appendBlock(QString& text, const QString& block) {
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    text += block;
}

Read readBytes(QByteArray raw, QStringList& attachments, int depth);

// The message's texts in its order, each forwarded message in its place under its own From, Date
// and Subject; a text part with a file name is shown only when the message has no other text.
// `from` is the From field as it came, or null where GMime holds it as it came.
Read readMessage(GMimeMessage* message, const QByteArray& from, QStringList& attachments, int depth) {
    GMimeObject* object = GMIME_OBJECT(message);
    Read out;
    out.subject = decodeHeader(rawHeader(object, "Subject"));
    out.from = formatFrom(from.isNull() ? rawHeader(object, "From") : from);
    out.date = formatDate(message);
    Items items;
    if (GMimeObject* body = g_mime_message_get_mime_part(message))
        walk(body, items);
    const bool hasText = std::any_of(items.begin(), items.end(),
                                     [](const Item& item) { return item.kind == Item::Kind::Text; });
    bool namedShown = false;
    for (const Item& item : items) {
        switch (item.kind) {
        case Item::Kind::NamedText:
            if (hasText || namedShown) {
                attachments << item.name;
                break;
            }
            namedShown = true;
            [[fallthrough]];
        case Item::Kind::Text: {
            const QString text = item.html ? htmlToText(item.text) : item.text;
            if (!text.trimmed().isEmpty())
                appendBlock(out.text, text);
            break;
        }
        case Item::Kind::Attachment:
            attachments << item.name;
            break;
        case Item::Kind::Message: {
            if (depth >= kForwardDepth)
                break;
            const Read inner = readBytes(item.bytes, attachments, depth + 1);
            QString block = QStringLiteral("-------- 転送されたメッセージ --------\n");
            if (!inner.from.isEmpty())
                block += QStringLiteral("差出人: ") + inner.from + QLatin1Char('\n');
            if (!inner.date.isEmpty())
                block += QStringLiteral("日付: ") + inner.date + QLatin1Char('\n');
            if (!inner.subject.isEmpty())
                block += QStringLiteral("件名: ") + inner.subject + QLatin1Char('\n');
            appendBlock(out.text, block + QLatin1Char('\n') + inner.text);
            break;
        }
        }
    }
    return out;
}

// Whether the line can stand in a header block: a field, or the "From " line of a mailbox file
// when it is the first.
bool headerLine(const QByteArray& line, bool first) {
    if (first && line.startsWith("From "))
        return true;
    qsizetype at = 0;
    while (at < line.size() && uchar(line[at]) > ' ' && uchar(line[at]) < 0x7f && line[at] != ':')
        ++at;
    if (at == 0)
        return false;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    return at < line.size() && line[at] == ':';
}

// Whether the field is one mailers write in a header block; a line of text ("Note: ...") seldom
// names one.
bool mailField(const QByteArray& line) {
    static const QList<QByteArray> kNames{
        "from",     "sender",      "reply-to",     "to",          "cc",           "bcc",
        "subject",  "date",        "message-id",   "in-reply-to", "references",   "mime-version",
        "received", "return-path", "delivered-to", "user-agent",  "organization", "importance",
        "priority", "precedence",  "comments",     "keywords",    "thread-topic", "thread-index"};
    static const QList<QByteArray> kKinds{"content-", "x-",   "resent-",        "list-",
                                          "dkim-",    "arc-", "authentication-"};
    const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
    if (kNames.contains(name))
        return true;
    return std::any_of(kKinds.begin(), kKinds.end(),
                       [&](const QByteArray& kind) { return name.startsWith(kind); });
}

// The message with a blank line where its header block ends without one: at the first line of text
// after the last field mailers write, or at the very start when the first line is no field. GMime
// would pass over those lines, or the whole text. A stray line followed by such fields (an address
// line broken without a fold) is left among them, as GMime reads it: the fields after it still count.
// A block that ends with its blank line is left as it is, stray lines and all: GMime passes over a
// line that is no field (the second line of a field that lost its fold), and the body is clean.
QByteArray endHeaders(const QByteArray& raw) {
    qsizetype at = 0;
    qsizetype cut = -1; // the first line of text since the last mail field
    while (at < raw.size()) {
        qsizetype end = raw.indexOf('\n', at);
        if (end < 0)
            end = raw.size();
        const QByteArray line = bare(raw.mid(at, end - at));
        if (line.isEmpty())
            return raw;
        const bool folded = at > 0 && (line.startsWith(' ') || line.startsWith('\t'));
        if (!folded && !headerLine(line, at == 0)) {
            if (at == 0) {
                cut = 0;
                break;
            }
            if (cut < 0)
                cut = at;
        } else if (!folded && mailField(line)) {
            cut = -1;
        }
        at = end + 1;
    }
    if (cut < 0)
        return raw;
    return raw.left(cut) + (raw.contains("\r\n") ? "\r\n" : "\n") + raw.mid(cut);
}

Read readBytes(QByteArray raw, QStringList& attachments, int depth) {
    // GMime keeps header values as C strings, cut at a NUL; a NUL is a blank in every text here,
    // and attachments are never saved, so a blank for it loses nothing.
    raw.replace('\0', ' ');
    QByteArray from;
    raw = closeAddressComments(endHeaders(raw), from);
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    std::unique_ptr<GMimeParserOptions, OptionsFree> options(g_mime_parser_options_new());
    g_mime_parser_options_set_rfc2047_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.get()));
    if (!message)
        return {};
    return readMessage(message.get(), from, attachments, depth);
}

} // namespace

QString decodeHeader(const QByteArray& raw) {
    QString out;
    for (const Piece& piece : pieces(unfold(raw)))
        out += decodePiece(piece);
    return blankControls(out).trimmed();
}

namespace {

bool named(const xmlChar* name, std::initializer_list<const char*> names) {
    const char* text = reinterpret_cast<const char*>(name);
    return text &&
           std::any_of(names.begin(), names.end(), [&](const char* n) { return qstricmp(text, n) == 0; });
}

bool hidden(const xmlChar* name) {
    return named(name, {"script", "style", "head", "title", "template"});
}

bool block(const xmlChar* name) {
    return named(name, {"p",       "div",        "tr",     "li",         "h1",      "h2",      "h3",
                        "h4",      "h5",         "h6",     "blockquote", "pre",     "table",   "ul",
                        "ol",      "dl",         "dt",     "dd",         "hr",      "address", "center",
                        "section", "article",    "header", "footer",     "nav",     "aside",   "main",
                        "figure",  "figcaption", "form",   "fieldset",   "caption", "details", "summary"});
}

// The text as a reader sees it: blanks and line ends of the source one blank, none at a line's
// start or end; inside <pre> as they stand.
class TextOut {
public:
    void append(QStringView text, bool pre) {
        for (const QChar c : text) {
            if (pre && c == QLatin1Char('\r'))
                continue;
            if (pre && c == QLatin1Char('\n')) {
                lineEnd();
            } else if (!pre && (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
                                c == QLatin1Char('\n') || c == QLatin1Char('\f'))) {
                blank_ = !atLineStart();
            } else {
                if (blank_)
                    text_ += QLatin1Char(' ');
                blank_ = false;
                text_ += c == QChar(0xA0) ? QChar(u' ') : c;
            }
        }
    }
    void blank() { blank_ = !atLineStart(); }
    void lineEnd() {
        while (text_.endsWith(QLatin1Char(' ')))
            text_.chop(1);
        text_ += QLatin1Char('\n');
        blank_ = false;
    }
    void blockEnd() {
        if (!atLineStart())
            lineEnd();
    }
    QString text() const { return text_.trimmed(); }

private:
    bool atLineStart() const { return text_.isEmpty() || text_.endsWith(QLatin1Char('\n')); }
    QString text_;
    bool blank_ = false; // a blank waits for the next character of the line
};

// Elements open deeper than this end a reading: libxml2 looks for an end tag's element through all
// the open ones, so that a stack deep without bound and end tags to match make it quadratic. What
// follows is read again, from the tag on; so many times at most, then it is left out with a note.
constexpr int kHtmlDepth = 256;
constexpr int kHtmlReadings = 64;

struct HtmlReading {
    TextOut out;
    int hidden = 0; // script, style, … elements open
    int pre = 0;
    qsizetype resumeAt = -1; // where the next reading starts, when this one stopped
};

HtmlReading& readingOf(void* context) {
    return *static_cast<HtmlReading*>(static_cast<htmlParserCtxtPtr>(context)->_private);
}

void onStart(void* context, const xmlChar* name, const xmlChar**) {
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    HtmlReading& reading = readingOf(context);
    if (parser->nameNr > kHtmlDepth && parser->input) {
        reading.resumeAt = qsizetype(parser->input->consumed) + (parser->input->cur - parser->input->base);
        xmlStopParser(parser);
    }
    if (hidden(name) && reading.resumeAt < 0) {
        ++reading.hidden;
        return;
    }
    if (reading.hidden > 0)
        return;
    // The tag a reading stops at still breaks its line.
    if (named(name, {"br"}))
        reading.out.lineEnd();
    else if (block(name))
        reading.out.blockEnd();
    if (named(name, {"pre"}) && reading.resumeAt < 0)
        ++reading.pre;
}

void onEnd(void* context, const xmlChar* name) {
    HtmlReading& reading = readingOf(context);
    if (reading.resumeAt >= 0)
        return;
    if (hidden(name)) {
        reading.hidden = std::max(reading.hidden - 1, 0);
        return;
    }
    if (reading.hidden > 0)
        return;
    if (block(name))
        reading.out.blockEnd();
    else if (named(name, {"td", "th"}))
        reading.out.blank();
    if (named(name, {"pre"}))
        reading.pre = std::max(reading.pre - 1, 0);
}

void onText(void* context, const xmlChar* text, int length) {
    HtmlReading& reading = readingOf(context);
    if (reading.hidden > 0 || reading.resumeAt >= 0)
        return;
    reading.out.append(QString::fromUtf8(reinterpret_cast<const char*>(text), length), reading.pre > 0);
}

struct ParserFree {
    void operator()(htmlParserCtxtPtr parser) const { htmlFreeParserCtxt(parser); }
};

// One reading of the HTML from `from` on; where the next one starts, or -1 at the end.
qsizetype readHtml(const QByteArray& utf8, qsizetype from, HtmlReading& reading) {
    const qsizetype size = std::min<qsizetype>(utf8.size() - from, INT_MAX);
    std::unique_ptr<htmlParserCtxt, ParserFree> parser(
        htmlCreateMemoryParserCtxt(utf8.constData() + from, int(size)));
    if (!parser || !parser->sax)
        return -1;
    htmlCtxtUseOptions(parser.get(), HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    // The text is UTF-8 whatever a <meta> in it says: its charset was the part's, and is undone.
    if (xmlCharEncodingHandlerPtr utf8Handler = xmlFindCharEncodingHandler("UTF-8"))
        xmlSwitchToEncoding(parser.get(), utf8Handler);
    // No tree: the text is taken as the parser finds it.
    xmlSAXHandler* sax = parser->sax;
    sax->internalSubset = nullptr;
    sax->externalSubset = nullptr;
    sax->startDocument = nullptr;
    sax->endDocument = nullptr;
    sax->comment = nullptr;
    sax->processingInstruction = nullptr;
    sax->reference = nullptr;
    sax->startElement = onStart;
    sax->endElement = onEnd;
    sax->characters = onText;
    sax->ignorableWhitespace = onText;
    sax->cdataBlock = onText;
    parser->_private = &reading;
    reading.hidden = 0;
    reading.pre = 0;
    reading.resumeAt = -1;
    htmlParseDocument(parser.get());
    if (parser->myDoc)
        xmlFreeDoc(parser->myDoc);
    if (reading.resumeAt < 0)
        return -1;
    qsizetype next = from + reading.resumeAt;
    // The tag that went too deep is left out, its end with it.
    if (utf8.mid(next, 2) == "/>")
        next += 2;
    else if (utf8.mid(next, 1) == ">")
        next += 1;
    return next < utf8.size() ? next : -1;
}

} // namespace

QString htmlToText(const QString& html) {
    if (!mail_transfer::internal::libxml2().available())
        return html;
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    // A byte order mark would be passed over, and the places the readings resume at with it.
    const QByteArray utf8 = (html.startsWith(QChar(0xFEFF)) ? html.mid(1) : html).toUtf8();
    HtmlReading reading;
    qsizetype from = 0;
    for (int count = 0; from >= 0 && from < utf8.size(); ++count) {
        if (count == kHtmlReadings) {
            reading.out.blockEnd();
            reading.out.append(u"（ここから先は HTML の入れ子が深すぎるため表示しません）", false);
            break;
        }
        from = readHtml(utf8, from, reading);
    }
    return reading.out.text();
}

Message read(const QByteArray& bytes) {
    if (!mail_transfer::internal::gmime().available())
        return {};
    mail_transfer::internal::initGMime();
    Message out;
    const Read read = readBytes(bytes, out.attachments, 0);
    out.subject = read.subject;
    out.from = read.from;
    out.date = read.date;
    out.body = bodyLines(read.text);
    return out;
}

bool commentsClosed(const QByteArray& text) {
    return !openAt(text).any() && unclosedAnywhere(text).parens == 0;
}

} // namespace platform::mime

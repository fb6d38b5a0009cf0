/*
 * Turns the inline markup into Qt rich text, plain text or screen-reader text through one
 * tokenizer. A single regular expression finds the known tags and line breaks, and whatever lies
 * between matches becomes text tokens. MarkupToHtml escapes the text, maps font colours through
 * MarkupColor to spans, and keeps a list of open tags so its output is balanced. MarkupToPlainText
 * keeps only text and breaks, and MarkupToAccessibleText then replaces control characters.
 */
#include "widgets/Markup.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

struct TDelphiColor
{
    const char* Name;
    QRgb Rgb;
};

// The VCL's named colours with their fixed RGB values (Graphics.pas).
constexpr std::array<TDelphiColor, 20> DelphiColors{{
    {"clBlack", 0x000000},      {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},       {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA4A0A0},
}};

enum class TTokenKind
{
    Text,
    LineBreak,
    Open,
    Close
};

struct TToken
{
    TTokenKind Kind;
    QString Tag;  // lower case: b, i, u, font
    QString Text; // for Text; for an opening font tag its colour name
};

const QRegularExpression& TagPattern()
{
    // The \b after the tag name leaves "<bold>" or "<brown>" as text. "\r\n" is tried before "\r",
    // so CRLF counts as one break. A lone "<" never matches and stays text.
    static const QRegularExpression pattern(QStringLiteral(R"(<(/?)(b|i|u|font|br)\b([^<>]*)>|\r\n|\r|\n)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString FontColorName(const QString& attributes)
{
    // The three groups take a double-quoted, a single-quoted or an unquoted value.
    static const QRegularExpression color(
        QStringLiteral(R"re(color\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = color.match(attributes);
    if (!m.hasMatch())
        return {};
    for (int group = 1; group <= 3; ++group) {
        // The first non-empty group wins. An empty quoted value gives an empty name, which
        // MarkupColor rejects, so the output is a plain span.
        if (m.capturedLength(group) > 0)
            return m.captured(group);
    }
    return {};
}

QList<TToken> Tokenize(const QString& markup)
{
    QList<TToken> tokens;
    qsizetype pos = 0;
    auto it = TagPattern().globalMatch(markup);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > pos)
            tokens.append({TTokenKind::Text, {}, markup.mid(pos, m.capturedStart() - pos)});
        pos = m.capturedEnd();
        const QString tag = m.captured(2).toLower();
        // Line breaks have an empty tag group. A closing "</br>" is also a break, since br is
        // handled before the slash is looked at.
        if (tag.isEmpty() || tag == QLatin1String("br"))
            tokens.append({TTokenKind::LineBreak, {}, {}});
        else if (!m.captured(1).isEmpty())
            tokens.append({TTokenKind::Close, tag, {}});
        else
            tokens.append({TTokenKind::Open, tag,
                           tag == QLatin1String("font") ? FontColorName(m.captured(3)) : QString()});
    }
    if (pos < markup.size())
        tokens.append({TTokenKind::Text, {}, markup.mid(pos)});
    return tokens;
}

} // namespace

QColor MarkupColor(const QString& name)
{
    // The named table is searched first, ignoring case. Then Qt's own names, such as "red" or
    // "#RRGGBB", are tried.
    for (const TDelphiColor& c : DelphiColors) {
        if (name.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(c.Rgb);
    }
    if (QColor::isValidColorName(name))
        return QColor::fromString(name);
    return {};
}

QString MarkupToHtml(const QString& markup)
{
    // Tags are closed in the order they were opened, as the TMS renderer does; a stray closing tag
    // is dropped so that Qt's parser never sees unbalanced markup.
    QString html;
    QList<QString> open;
    for (const TToken& token : Tokenize(markup)) {
        switch (token.Kind) {
        case TTokenKind::Text:
            html += token.Text.toHtmlEscaped();
            break;
        case TTokenKind::LineBreak:
            html += QStringLiteral("<br>");
            break;
        case TTokenKind::Open:
            if (token.Tag == QLatin1String("font")) {
                const QColor color = MarkupColor(token.Text);
                html += color.isValid() ? QStringLiteral("<span style=\"color:%1\">").arg(color.name())
                                        : QStringLiteral("<span>");
            } else {
                html += QLatin1Char('<') + token.Tag + QLatin1Char('>');
            }
            open.append(token.Tag);
            break;
        case TTokenKind::Close: {
            // Closing a tag also closes every tag opened after it: "<b><i>x</b>" becomes
            // "<b><i>x</i></b>", and a later "</i>" is then dropped.
            const qsizetype at = open.lastIndexOf(token.Tag);
            if (at < 0)
                break;
            while (open.size() > at) {
                const QString tag = open.takeLast();
                html += tag == QLatin1String("font") ? QStringLiteral("</span>")
                                                     : QStringLiteral("</%1>").arg(tag);
            }
            break;
        }
        }
    }
    // Tags left open at the end are closed innermost first.
    while (!open.isEmpty()) {
        const QString tag = open.takeLast();
        html += tag == QLatin1String("font") ? QStringLiteral("</span>") : QStringLiteral("</%1>").arg(tag);
    }
    // The white-space:pre style keeps runs of blanks that rich text would otherwise collapse.
    return QStringLiteral("<span style=\"white-space:pre\">") + html + QStringLiteral("</span>");
}

QString MarkupToPlainText(const QString& markup)
{
    QString text;
    for (const TToken& token : Tokenize(markup)) {
        if (token.Kind == TTokenKind::Text)
            text += token.Text;
        else if (token.Kind == TTokenKind::LineBreak)
            text += QLatin1Char('\n');
    }
    return text;
}

QString MarkupToAccessibleText(const QString& markup)
{
    QString text = MarkupToPlainText(markup);
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        if (code == u'\n' || code == u'\t')
            continue;
        // Control codes map onto the control-picture block: NUL becomes U+2400 and ESC (0x1B)
        // becomes U+241B. DEL gets the matching picture, U+2421.
        if (code < 0x20)
            c = QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
            c = QChar(char16_t(0x2421));
    }
    return text;
}

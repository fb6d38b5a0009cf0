// The words of a PDF with their positions, read back with poppler's pdftotext (package poppler-utils).
#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace ReportTestKit {

struct TWord
{
    QString Text;
    double Left, Top, Right;
};

// The words of a PDF in 0.1 mm from the paper's top-left corner.
inline QList<TWord> Words(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re"));
    QList<TWord> words;
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        const double scale = 254.0 / 72.0; // points to 0.1 mm
        words.append({match.captured(4), match.captured(1).toDouble() * scale,
                      match.captured(2).toDouble() * scale, match.captured(3).toDouble() * scale});
    }
    return words;
}

} // namespace ReportTestKit

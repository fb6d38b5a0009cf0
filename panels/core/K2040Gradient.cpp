/*
 * Maps each gradient step to its holding registers, names its log request and turns its register
 * digits into the texts the grid shows. Columns Flow to D share one scale and decimal rule, with
 * flow as the only exception; step 0 has no time register.
 */
#include "panels/core/K2040Gradient.h"

#include "util/StrUtils.h"
#include "util/Units.h"

namespace K2040Gradient {

namespace {

const QLatin1String StepPrefix("GRAD-");

} // namespace

const QStringList& Headers()
{
    static const QStringList headers = {QStringLiteral("#"),   QStringLiteral("Flow"), QStringLiteral("Time"),
                                        QStringLiteral("A-%"), QStringLiteral("B-%"),  QStringLiteral("C-%"),
                                        QStringLiteral("D-%")};
    return headers;
}

int StepAddress(int step)
{
    // Step 0 takes registers 332 to 336 (5 registers), so step 1 starts at 332 - 1 + 6 = 337, step
    // 2 at 343 and step 20 at 451.
    return step == 0 ? FirstAddress : FirstAddress - 1 + 6 * step;
}

int StepRegisters(int step)
{
    return step == 0 ? 5 : 6;
}

QString StepField(int step)
{
    return StepPrefix + QString::number(step);
}

std::optional<int> StepOf(const QString& field)
{
    if (!field.startsWith(StepPrefix))
        return std::nullopt;
    bool ok = false;
    const int step = field.mid(StepPrefix.size()).toInt(&ok);
    // "GRAD-21" and "GRAD-x" give nothing: only steps 0 to Steps - 1 are accepted.
    if (!ok || step < 0 || step >= Steps)
        return std::nullopt;
    return step;
}

double Scale(int column)
{
    return column == gcFlow ? Units::FlowPerMlMin : Units::TenthsPerUnit;
}

int Decimals(int column)
{
    return column == gcFlow ? 4 : 1;
}

QStringList StepTexts(int step, const QString& data)
{
    QStringList texts;
    int word = 0;
    for (int column = gcFlow; column < Columns; ++column) {
        // Step 0 shows time 0 without using a register, so `word` is not advanced. Flow then comes
        // from digits 0 to 3 and A from digits 4 to 7.
        if (step == 0 && column == gcTime) {
            texts << FormatFixed(0.0, 6, Decimals(column));
            continue;
        }
        const double value = Hex2Dec(data.mid(4 * word++, 4));
        texts << FormatFixed(Units::FromRegister(value, Scale(column)), 6, Decimals(column));
    }
    return texts;
}

} // namespace K2040Gradient

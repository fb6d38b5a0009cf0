// Demo mode: one simulated instrument of each kind, each on its own pseudo-terminal inside the program,
// listed wherever ports are listed, on the same code path as a real port.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TSimulatedInstrument;

class TDemoInstruments : public QObject
{
    Q_OBJECT
public:
    explicit TDemoInstruments(QObject* parent = nullptr);
    ~TDemoInstruments() override;

    // Starts them all; returns the reasons of those that could not start.
    QStringList Start();
    // The port of the simulated instrument of this kind (K2040, K6040, K3370, K7290, K7260, K5530), or empty.
    QString PortOf(const QString& kind) const;
    static QString DescriptionOf(const QString& kind);

private:
    std::vector<std::unique_ptr<TSimulatedInstrument>> FInstruments;
};

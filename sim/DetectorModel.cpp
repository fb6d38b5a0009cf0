// The UV/Vis detector: a deuterium lamp whose light goes through a reference beam and through the sample
// cell. The lamp's emission is a continuum strongest in the UV with the two deuterium lines at 486 and
// 656 nm; the sample absorbs in the UV. A scan ("CMD_Owner_StartScan") keeps the detector busy
// (u16_DetectorState 5) for a few seconds and then leaves the reference (8001) or the signal (4001)
// spectrum in the scan buffer. "CMD_Owner_Transmission" 6 starts the diagnostic stream of raw channel-1
// signals, 0 stops it.
#include "sim/InstrumentModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int ScanDurationMs = 3000;
constexpr int Idle = 0;
constexpr int Scanning = 5;
constexpr std::uint16_t ReferenceScan = 0x8001;
constexpr std::uint16_t SignalScan = 0x4001;
constexpr std::uint16_t StreamOn = 6;
constexpr int StreamPeriodMs = 100; // one reference and one signal packet every 100 ms
constexpr int ScanValues = 612;
// Counts are given for the default integration time and a new lamp.
constexpr double DefaultIntegration = 125; // tenths of ms

double Gauss(double x, double centre, double width)
{
    const double d = (x - centre) / width;
    return std::exp(-d * d);
}

// Reference counts at `nm` for a new lamp and the default integration time.
double LampEmission(double nm)
{
    if (nm <= 185)
        return 0;
    // Continuum falling off towards the visible; the optics cut it below 190 nm.
    const double continuum = 1.8e6 * std::exp(-(nm - 200) / 160) * (1 - std::exp(-(nm - 185) / 8));
    // The Balmer lines of deuterium.
    const double lines = 1.5e5 * Gauss(nm, 486.0, 1.2) + 4.5e5 * Gauss(nm, 656.1, 1.2);
    return continuum + lines;
}

// The sample in the cell: two bands in the UV, a small baseline and the solvent's cut-off below 210 nm.
double SampleAbsorbance(double nm)
{
    return 0.9 * Gauss(nm, 260, 18) + 0.35 * Gauss(nm, 340, 25) + 0.05 + 1.5 * std::exp(-(nm - 190) / 10);
}

class TDetectorModel : public TInstrumentModel
{
public:
    void Initialise(TRegisterBank& bank) override
    {
        const TModbus& map = bank.Map();
        FBuffer = map.SelectField(QStringLiteral("u32_Scan_Data_1"))->FAddress;
        FProgram = map.SelectField(QStringLiteral("u64_ScanProgToModify"))->FAddress;
        FStartScan = map.SelectField(QStringLiteral("CMD_Owner_StartScan"))->FAddress;
        FTransmission = map.SelectField(QStringLiteral("CMD_Owner_Transmission"))->FAddress;
        FResetD2 = map.SelectField(QStringLiteral("CMD_Owner_ResetD2"))->FAddress;

        bank.Set(QStringLiteral("u16_DAC_Offset_Zero_1"), 7550);
        bank.Set(QStringLiteral("u16_DAC_Offset_Zero_2"), 7550);
        bank.Set(QStringLiteral("u16_DAC_Offset_Span_1"), 22000);
        bank.Set(QStringLiteral("u16_DAC_Offset_Span_2"), 22000);
        bank.Set(QStringLiteral("u16_Integration_Time"), 125);
        bank.Set(QStringLiteral("u16_Integration_Time_Vis"), 250);
        bank.Set(QStringLiteral("u16_FilterWL"), 395);
        bank.Set(QStringLiteral("u16_Wavelength_Ch1"), 254);
        bank.Set(QStringLiteral("u16_Wavelength_Ch2"), 280);
        bank.Set(QStringLiteral("u16_SampleToAvg"), 16);
        bank.Set(QStringLiteral("u16_DataRate"), 10);
        // The scan program the detector comes with: 190 to 800 nm in steps of 1 nm.
        for (const auto& [offset, word] : {std::pair{0, 190}, {1, 800}, {2, 1}, {3, 0}})
            bank.SetHolding(std::uint16_t(FProgram + offset), std::uint16_t(word));
        // A lamp with 858.5 hours on it has lost some of its light.
        bank.Set(QStringLiteral("u32_Runtime_D2"), 3090600);
        bank.Set(QStringLiteral("u32_Ignitions_D2"), 312);
        bank.Set(QStringLiteral("u32_Energy_D2"), 88);
        bank.Set(QStringLiteral("u16_DarkCur_Ref"), 850);
        bank.Set(QStringLiteral("u16_DarkCur_Sig"), 832);
        bank.Set(QStringLiteral("u16_LampState"), 1);
        bank.Set(QStringLiteral("u16_DetectorState"), Idle);
        Publish(bank);
    }

    void Advance(TRegisterBank& bank, qint64 nowMs) override
    {
        FNow = nowMs;
        if (FScanKind != 0 && nowMs >= FScanEnd) {
            FillBuffer(bank, FScanKind == SignalScan);
            FScanKind = 0;
            bank.Set(QStringLiteral("u16_DetectorState"), Idle);
        }
        Publish(bank);
    }

    void HoldingWritten(TRegisterBank& bank, std::uint16_t address, int count) override
    {
        auto written = [&](int registerAddress) {
            return registerAddress >= address && registerAddress < address + count;
        };
        if (written(FStartScan)) {
            const std::uint16_t kind = bank.Holding(std::uint16_t(FStartScan));
            if (kind == ReferenceScan || kind == SignalScan) {
                FScanKind = kind;
                FScanEnd = FNow + ScanDurationMs;
                bank.Set(QStringLiteral("u16_DetectorState"), Scanning);
            }
        }
        if (written(FTransmission)) {
            const bool on = bank.Holding(std::uint16_t(FTransmission)) == StreamOn;
            if (on && !FSending) {
                FStreamStart = FNow;
                FPacketsSent = 0;
            }
            FSending = on;
            bank.Set(QStringLiteral("u16_TransmissionState"), on ? StreamOn : 0);
        }
        if (written(FResetD2) && bank.Holding(std::uint16_t(FResetD2)) == 1) {
            // A new lamp: its counters start again and it gives its full light.
            bank.Set(QStringLiteral("u32_Runtime_D2"), 0);
            bank.Set(QStringLiteral("u32_Ignitions_D2"), 0);
            bank.Set(QStringLiteral("u32_Energy_D2"), 100);
        }
        Publish(bank);
    }

    bool IsSending() const override { return FSending; }

    QByteArray Unsolicited(TRegisterBank& bank, qint64 nowMs) override
    {
        if (!FSending)
            return {};
        QByteArray bytes;
        const qint64 due = (nowMs - FStreamStart) / StreamPeriodMs;
        // Catch up at most a second of packets: a stalled simulator does not burst.
        FPacketsSent = std::max(FPacketsSent, due - 10);
        for (; FPacketsSent < due; ++FPacketsSent) {
            // A slow drift and a little noise on top of the channel-1 signals.
            const double t = double(FPacketsSent) * StreamPeriodMs / 1000.0;
            const double drift = 1.0 + 0.002 * std::sin(t / 1.3);
            const double noise = 1.0 + 0.0005 * (double(NextRandom() % 2001) - 1000.0) / 1000.0;
            const auto reference =
                qint64(std::lround(double(bank.Get(QStringLiteral("u32_Signal_Ref_1"))) * drift * noise));
            const auto signal =
                qint64(std::lround(double(bank.Get(QStringLiteral("u32_Signal_Sig_1"))) * drift * noise));
            bytes += ":R1\t" + QByteArray::number(reference) + ";";
            bytes += ":S1\t" + QByteArray::number(signal) + ";";
        }
        return bytes;
    }

private:
    // Counts of the reference beam at `nm` with the lamp's energy and the integration time set now.
    static double Reference(const TRegisterBank& bank, double nm)
    {
        const double energy = double(bank.Get(QStringLiteral("u32_Energy_D2"))) / 100.0;
        const double integration =
            double(bank.Get(QStringLiteral("u16_Integration_Time"))) / DefaultIntegration;
        return LampEmission(nm) * energy * integration;
    }

    static double Signal(const TRegisterBank& bank, double nm)
    {
        return Reference(bank, nm) * std::pow(10.0, -SampleAbsorbance(nm));
    }

    static qint64 Counts(double value) { return std::clamp<qint64>(std::llround(value), 0, INT32_MAX); }

    // The channel readings at their wavelengths.
    void Publish(TRegisterBank& bank) const
    {
        const char* const channels[2][4] = {
            {"u16_Wavelength_Ch1", "u32_Signal_Ref_1", "u32_Signal_Sig_1", "u16_Absorbtion_1"},
            {"u16_Wavelength_Ch2", "u32_Signal_Ref_2", "u32_Signal_Sig_2", "u16_Absorbtion_2"}};
        for (int channel = 0; channel < 2; ++channel) {
            const auto nm = double(bank.Get(QLatin1String(channels[channel][0])));
            const qint64 reference = Counts(Reference(bank, nm));
            const qint64 signal = Counts(Signal(bank, nm));
            bank.Set(QLatin1String(channels[channel][1]), reference);
            bank.Set(QLatin1String(channels[channel][2]), signal);
            // Absorbance in thousandths of AU from the two counts.
            const qint64 absorbance =
                reference > 0 && signal > 0
                    ? std::llround(1000.0 * std::log10(double(reference) / double(signal)))
                    : 0;
            bank.Set(QLatin1String(channels[channel][3]), absorbance);
        }
        bank.Set(QStringLiteral("u16_Wavelength_1"), bank.Get(QStringLiteral("u16_Wavelength_Ch1")));
        bank.Set(QStringLiteral("u16_Wavelength_2"), bank.Get(QStringLiteral("u16_Wavelength_Ch2")));
    }

    // Value k at the program's first wavelength + k × step, up to its last; 0 beyond.
    void FillBuffer(TRegisterBank& bank, bool signal) const
    {
        const int first = bank.Holding(std::uint16_t(FProgram));
        const int last = bank.Holding(std::uint16_t(FProgram + 1));
        const int step = std::max<int>(1, bank.Holding(std::uint16_t(FProgram + 2)));
        for (int k = 0; k < ScanValues; ++k) {
            const int nm = first + k * step;
            const qint64 value = nm <= last ? Counts(signal ? Signal(bank, nm) : Reference(bank, nm)) : 0;
            const auto bits = static_cast<std::uint32_t>(value);
            // Low word first, as every 32-bit value of the detector.
            bank.SetInput(std::uint16_t(FBuffer + 2 * k), std::uint16_t(bits & 0xFFFF));
            bank.SetInput(std::uint16_t(FBuffer + 2 * k + 1), std::uint16_t(bits >> 16));
        }
    }

    std::uint32_t NextRandom()
    {
        FSeed = FSeed * 1664525U + 1013904223U;
        return FSeed >> 8;
    }

    int FBuffer = 0;
    int FProgram = 0;
    int FStartScan = 0;
    int FTransmission = 0;
    int FResetD2 = 0;
    qint64 FNow = 0;
    std::uint16_t FScanKind = 0;
    qint64 FScanEnd = 0;
    bool FSending = false;
    qint64 FStreamStart = 0;
    qint64 FPacketsSent = 0;
    std::uint32_t FSeed = 12345;
};

} // namespace

std::unique_ptr<TInstrumentModel> CreateDetectorModel()
{
    return std::make_unique<TDetectorModel>();
}

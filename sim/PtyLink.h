// A pseudo-terminal pair: the simulator talks on the master side, the toolbox opens the slave side
// like any serial port.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

class TPtyLink : public QObject
{
    Q_OBJECT
public:
    explicit TPtyLink(QObject* parent = nullptr);
    ~TPtyLink() override;

    // Creates the pair; on failure returns false with the reason in ErrorString().
    bool Open();
    QString SlavePath() const { return FSlavePath; }
    // A symbolic link to the slave side (replaced if it exists); removed again on destruction.
    bool CreateLink(const QString& linkPath);
    QString LinkPath() const { return FLinkPath; }
    QString ErrorString() const { return FError; }

    void Write(const QByteArray& bytes);

Q_SIGNALS:
    // One request line, without its line end.
    void LineReceived(const QByteArray& line);

private:
    void OnReadable();

    int FMaster = -1;
    int FSlave = -1; // kept open so the pair lives while the toolbox has the port closed
    QString FSlavePath;
    QString FLinkPath;
    QString FError;
    QByteArray FPending;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

#include "tests/support/demo_site.h"

#include <QByteArray>
#include <QString>

namespace varnel::test {

DemoSite::DemoSite() {
    process_.setProgram(QStringLiteral("python3"));
    process_.setArguments(
        {QStringLiteral(VARNEL_DEMO_SITE_SCRIPT), QStringLiteral("--port"), QStringLiteral("0")});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    address_ = ReadAddress();
}

DemoSite::~DemoSite() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

// From the line the site prints once it listens; Python may take seconds to start on a loaded
// machine.
std::string DemoSite::ReadAddress() {
    const QByteArray prefix = "demo site on ";
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(30000)) {
            return {};
        }
    }
    const QByteArray line = process_.readLine().trimmed();
    return line.startsWith(prefix) ? line.mid(prefix.size()).toStdString() : std::string();
}

}  // namespace varnel::test

#pragma once

// The bundled demo site (tools/demo-site/demo_site.py) on a free loopback port, running for as
// long as the object lives. Needs a Qt application object. Shared by the tests and benchmarks
// that search the demo site in-process.

#include <QProcess>
#include <QString>

#include <string>

namespace varnel::testing {

class DemoSite {
  public:
    DemoSite() {
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments({QStringLiteral(VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py"),
                               QStringLiteral("--port"), QStringLiteral("0")});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        address_ = ReadAddress();
    }
    ~DemoSite() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // "http://127.0.0.1:PORT"; empty when the site did not start.
    const std::string& address() const { return address_; }

  private:
    // From the line the site prints once it listens.
    std::string ReadAddress() {
        const QByteArray prefix = "demo site on ";
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000)) {
                return {};
            }
        }
        const QByteArray line = process_.readLine().trimmed();
        return line.startsWith(prefix) ? line.mid(prefix.size()).toStdString() : std::string();
    }

    QProcess process_;
    std::string address_;
};

}  // namespace varnel::testing

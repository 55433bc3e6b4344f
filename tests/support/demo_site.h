#pragma once

// The bundled demo site (tools/demo-site/demo_site.py) on a free loopback port, running for as
// long as the object lives. Needs a Qt application object. Shared by the tests and benchmarks
// that search the demo site in-process.

#include <QProcess>

#include <string>

namespace varnel::test {

class DemoSite {
  public:
    DemoSite();
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // "http://127.0.0.1:PORT"; empty when the site did not start.
    const std::string& address() const { return address_; }

  private:
    std::string ReadAddress();

    QProcess process_;
    std::string address_;
};

}  // namespace varnel::test

#pragma once
// Another copy of the program holding a year: the test executable itself,
// started once more with the year to hold in its environment. It opens the
// year as the program does (shared, or exclusively as a restore does) and
// keeps it open until the holder is stopped or goes.
#include <QProcess>
#include <QString>

namespace kvtest {

class YearHolder {
 public:
  YearHolder() = default;
  ~YearHolder() { Stop(); }
  YearHolder(const YearHolder&) = delete;
  YearHolder& operator=(const YearHolder&) = delete;

  // Starts the holder on `location`, opened with `key`; true once it holds
  // the year, false (with the holder's words in *pWhy) when it could not.
  bool Start(const QString& location, const QString& key, bool exclusive = false, QString* pWhy = nullptr);
  // Lets the year go and waits for the holder to end.
  void Stop();

 private:
  QProcess m_process;
};

// Called first in every test executable's main: when this process was
// started as a holder, it holds the year and returns its exit code once
// told to stop; otherwise it returns -1 at once.
int RunAsYearHolderIfAsked();

}  // namespace kvtest

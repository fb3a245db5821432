/*
 * Supplies the card code with pictures and a replaceable millisecond clock. Skin reads the whole
 * archive into memory once; Image then resolves a description either as a file path, through
 * ChosenFilePath, or as an entry name, and caches the result.
 */
#include "lots/Skin.h"

#include <zip.h>

#include <chrono>
#include <mutex>

#include "lots/BallotTypes.h"
#include "platform/folders.h"

namespace lots {

namespace {
std::mutex g_clockLock;
std::function<int64_t()> g_clock;
}  // namespace

int64_t NowMs() {
  {
    std::lock_guard<std::mutex> g(g_clockLock);
    // The replacement runs under the lock, so it must not call NowMs or SetClock itself.
    if (g_clock) return g_clock();
  }
  using namespace std::chrono;
  // A steady clock suits measuring intervals; its value is no time of day.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetClock(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> g(g_clockLock);
  g_clock = std::move(clock);
}

Skin& Skin::Default() {
  static Skin skin(QString::fromStdString(pf::JoinPath(pf::JoinPath(GetProgramDir(), "skin"), "Ball.zip")));
  return skin;
}

Skin::Skin(const QString& zipPath) {
  int err = 0;
  zip_t* z = zip_open(zipPath.toUtf8().constData(), ZIP_RDONLY, &err);
  if (!z) return;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) continue;
    QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    // Entries read short are dropped, so File returns an empty array for them.
    if (got == static_cast<zip_int64_t>(st.size)) files_.insert(QString::fromUtf8(st.name), bytes);
  }
  zip_close(z);
}

QByteArray Skin::File(const QString& name) const { return files_.value(name); }

QPixmap Skin::Image(const QString& description) {
  if (description.isEmpty()) return {};
  if (auto it = cache_.find(description); it != cache_.end()) return *it;
  QPixmap pm;
  const QString path = ChosenFilePath(description);
  if (!path.isEmpty())
    pm.load(path);
  else
    pm.loadFromData(files_.value(description));
  // Failed loads are cached too, as null pixmaps, and are not tried again.
  cache_.insert(description, pm);
  return pm;
}

QString ChosenFilePath(const QString& description) {
  static const QString kOpen = "file='";
  if (!description.startsWith(kOpen)) return {};
  // Searching from the end keeps quotes inside the path. For "file='" alone the last quote is at
  // 5, below the prefix length 6, so the result is empty.
  const int last = description.lastIndexOf('\'');
  if (last < kOpen.size()) return {};
  return description.mid(kOpen.size(), last - kOpen.size());
}

}  // namespace lots

#pragma once
// Help topics against the windows they are opened from: the captions a topic
// quotes (“…”) and the texts a window shows on its controls.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <string>

#include "platform/folders.h"
#include "platform/strings.h"

namespace pf::test {

// A caption as a topic quotes it: without the accelerator mark (and the key
// in brackets after a menu text, as in “查找(&F)”), and without the colon or
// dots after a label.
inline QString PlainCaption(QString s) {
  static const QRegularExpression key(QStringLiteral("[(\\[]&[^)\\]]+[)\\]]"));
  s.remove(key);
  s.remove('&');
  s = s.trimmed();
  while (s.endsWith(':') || s.endsWith(QChar(0xFF1A)) || (s.endsWith('.') && s.size() > 2)) s.chop(1);
  return s.trimmed();
}

// Every text the window shows on a control: buttons, labels, group titles,
// tabs, list entries and menu commands, and its title.
inline QStringList WindowCaptions(const QWidget& w) {
  QStringList out{PlainCaption(w.windowTitle())};
  for (QObject* o : w.findChildren<QObject*>()) {
    if (auto* b = qobject_cast<QAbstractButton*>(o)) {
      out << PlainCaption(b->text());
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
      out << PlainCaption(l->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
      out << PlainCaption(g->title());
    } else if (auto* a = qobject_cast<QAction*>(o)) {
      out << PlainCaption(a->text());
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
      for (int i = 0; i < c->count(); ++i) out << PlainCaption(c->itemText(i));
    } else if (auto* t = qobject_cast<QTabWidget*>(o)) {
      for (int i = 0; i < t->count(); ++i) out << PlainCaption(t->tabText(i));
    }
  }
  return out;
}

// The captions a topic quotes, its list of related topics left out (in
// either language).
inline QStringList QuotedCaptions(const std::string& html) {
  QString body = QString::fromStdString(html);
  for (const char* related : {"<h2>相关主题</h2>", "<h2>相關主題</h2>"}) {
    const qsizetype at = body.indexOf(QString::fromUtf8(related));
    if (at >= 0) body.truncate(at);
  }
  QStringList out;
  static const QRegularExpression quote(QString::fromUtf8("“([^”]+)”"));
  for (auto it = quote.globalMatch(body); it.hasNext();) out << PlainCaption(it.next().captured(1));
  return out;
}

// The help topic of context `id` as shipped in the program's language.
inline std::string TopicHtml(unsigned long id) {
  const std::string folder = GetLanguage() == Lang::Traditional ? "help/tc/" : "help/";
  std::string html;
  ReadWholeFile(JoinPath(GetProgramDir(), folder + std::to_string(id) + ".htm"), html);
  return html;
}

// The captions topic `id` quotes that `window` does not show ("" for a
// topic that is missing); `quoted` counts the quotes.
inline QStringList CaptionsNotInWindow(unsigned long id, const QWidget& window, size_t* quoted = nullptr) {
  const std::string html = TopicHtml(id);
  if (html.empty()) return {QString()};
  const QStringList captions = WindowCaptions(window);
  QStringList missing;
  const QStringList quotes = QuotedCaptions(html);
  for (const QString& q : quotes)
    if (!captions.contains(q)) missing << q;
  if (quoted) *quoted += static_cast<size_t>(quotes.size());
  return missing;
}

// The same in both languages, a window made by `make()` (a pointer that owns
// it) for each; what is missing is prefixed by the language.
template <class Make>
QStringList CaptionsNotInWindowEitherLanguage(unsigned long id, Make make, size_t* quoted = nullptr) {
  const Lang old = GetLanguage();
  QStringList missing;
  for (Lang lang : {Lang::Simplified, Lang::Traditional}) {
    SetLanguage(lang);
    auto window = make();
    for (const QString& m : CaptionsNotInWindow(id, *window, quoted))
      missing << (lang == Lang::Traditional ? QStringLiteral("tc: ") : QStringLiteral("sc: ")) + m;
  }
  SetLanguage(old);
  return missing;
}

}  // namespace pf::test

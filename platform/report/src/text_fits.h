#pragma once
// How the texts of a painter's pages fit their boxes, shared by the renderer
// and the page loops of the PDF and printer output.
#include <QString>
#include <unordered_map>

namespace rpt {

// How the texts of a painter's pages fit their boxes, found once for every
// text, box size, font size and weight: the pages of one document repeat
// most of their cell texts, and a text too wide for its box is measured at
// several sizes. One cache serves one painter on one device.
class TextFits {
 public:
  struct Key {
    QString text;
    double w, h, size;
    bool bold;
    int flags;
    bool operator==(const Key& o) const {
      return w == o.w && h == o.h && size == o.size && bold == o.bold && flags == o.flags && text == o.text;
    }
  };
  struct Hash {
    size_t operator()(const Key& k) const;
  };
  // The point size the text is set in (the box font's for none smaller) and
  // whether it wraps.
  struct Fit {
    double size;
    bool wrap;
  };
  std::unordered_map<Key, Fit, Hash> fits;
};

}  // namespace rpt

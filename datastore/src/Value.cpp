/*
 * Converts stored database values to C++ types and carries them into and out of SQLite statements.
 * The accessors branch on the type held in v_ and hand back the caller's default where no
 * conversion applies. BindValue reads a value through those accessors, and ColumnValue builds one
 * from the storage class SQLite reports, so the type survives a round trip.
 */
#include <cmath>
#include <cstring>

#include "Internal.h"
#include "platform/format.h"
#include "platform/textcodec.h"

DbValue DbValue::FromBlob(const void* data, size_t len) {
  const auto* p = static_cast<const unsigned char*>(data);
  return DbValue(Bytes(p, p + len));
}

long long DbValue::AsInt64(long long def) const {
  switch (type()) {
    case Integer:
      return std::get<long long>(v_);
    case Real: {
      const double d = std::get<double>(v_);
      // The bounds lie just inside the 64-bit range (about 9.223e18), because casting a double
      // beyond it is undefined. NaN and infinity give def too.
      if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return def;
      return static_cast<long long>(std::nearbyint(d));
    }
    case Text: {
      const std::string& s = std::get<TextBox>(v_).s;
      const double d = pf::ParseDouble(s);
      // Only text with a point or exponent goes through double, so "1e3" gives 1000 and "2.5"
      // gives 2 (halves round to even by default). Plain digits go to ParseInt, since a double
      // would lose digits above 2^53.
      if (s.find_first_of(".eE") != std::string::npos && std::isfinite(d) && std::fabs(d) < 9.2e18)
        return static_cast<long long>(std::nearbyint(d));
      return pf::ParseInt(s);
    }
    default:
      return def;
  }
}

int DbValue::AsInt(int def) const {
  if (IsNull() || type() == Blob) return def;
  return static_cast<int>(AsInt64(def));
}

double DbValue::AsDouble(double def) const {
  switch (type()) {
    case Integer:
      return static_cast<double>(std::get<long long>(v_));
    case Real:
      return std::get<double>(v_);
    case Text:
      return pf::ParseDouble(std::get<TextBox>(v_).s);
    default:
      return def;
  }
}

bool DbValue::AsBool(bool def) const {
  switch (type()) {
    case Integer:
      return std::get<long long>(v_) != 0;
    case Real:
      return std::get<double>(v_) != 0;
    case Text: {
      const std::string& s = std::get<TextBox>(v_).s;
      if (ds::EqualsNoCase(s, "true") || ds::EqualsNoCase(s, "yes")) return true;
      // Any nonzero number counts, so "0.5" is true although AsInt64 rounds it to 0.
      return pf::ParseDouble(s) != 0;
    }
    default:
      return def;
  }
}

std::string DbValue::AsString(const std::string& def) const {
  switch (type()) {
    case Integer:
      return pf::Format("%lld", std::get<long long>(v_));
    case Real:
      // Fifteen digits hide binary noise: 0.1 + 0.2 reads "0.3". BindValue passes the double
      // itself, so storing loses nothing.
      return pf::Format("%.15g", std::get<double>(v_));
    case Text:
      return std::get<TextBox>(v_).s;
    case Blob: {
      const Bytes& b = std::get<Bytes>(v_);
      return std::string(b.begin(), b.end());
    }
    default:
      return def;
  }
}

const DbValue::Bytes& DbValue::AsBlob() const {
  // Static, so the returned reference stays valid for values that hold no blob.
  static const Bytes empty;
  return type() == Blob ? std::get<Bytes>(v_) : empty;
}

namespace ds {

int BindValue(sqlite3_stmt* st, int index, const DbValue& v) {
  switch (v.type()) {
    case DbValue::Null:
      return sqlite3_bind_null(st, index);
    case DbValue::Integer:
      return sqlite3_bind_int64(st, index, v.AsInt64());
    case DbValue::Real:
      return sqlite3_bind_double(st, index, v.AsDouble());
    case DbValue::Text: {
      std::string s = v.AsString();
      // SQLITE_TRANSIENT makes SQLite copy the bytes before returning; s is gone after this case.
      return sqlite3_bind_text64(st, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case DbValue::Blob: {
      const auto& b = v.AsBlob();
      // An empty blob stays a blob, not NULL.
      static const unsigned char none = 0;
      // SQLite binds NULL for a null pointer, which data() of an empty vector may be.
      return sqlite3_bind_blob64(st, index, b.empty() ? &none : b.data(), b.size(), SQLITE_TRANSIENT);
    }
  }
  return SQLITE_MISUSE;
}

DbValue ColumnValue(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
      return DbValue(static_cast<long long>(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
      return DbValue(sqlite3_column_double(st, col));
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      // The length is asked for after the text, because fetching the text may convert it to UTF-8
      // and change its byte count.
      return DbValue(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, col))));
    }
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(st, col);
      return DbValue::FromBlob(p, static_cast<size_t>(sqlite3_column_bytes(st, col)));
    }
    default:
      return DbValue();
  }
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return pf::EqualsNoCaseAscii(a, b); }

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string QuoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace ds

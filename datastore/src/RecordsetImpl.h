#pragma once
#include <memory>
#include <string>
#include <vector>

#include "datastore/Connection.h"
#include "datastore/Recordset.h"

struct DbRecordset::Impl {
  struct Field {
    std::string name;
    std::string decl;
    std::string table;   // base table of the column; empty for expressions
    std::string origin;  // the column's name in that table
    int adoType = 0;
  };
  struct Row {
    std::vector<DbValue> vals;
    std::vector<DbValue> orig;
    std::vector<bool> dirty;
    bool deleted = false;
  };

  std::shared_ptr<DbConnection> conn;
  std::string sql;
  bool open = false;
  std::vector<Field> fields;
  std::vector<Row> rows;
  long pos = 0;
  EditMode mode = EditNone;

  bool resolved = false;
  std::string table;
  std::vector<int> keyFields;
  bool allColumns = false;  // the recordset holds every column of the table

  // Runs the query and holds its rows. False with the errors on the connection.
  bool Load(std::shared_ptr<DbConnection> c, const std::string& text, const DbParams& params);
  void Reset();
  bool Resolve();
  bool ValidRow() const { return pos >= 0 && pos < static_cast<long>(rows.size()) && !rows[pos].deleted; }
  bool WhereRow(const Row& r, std::string& where, DbParams& params);
  bool Identifiable(const Row& r);
  bool StorePending();
  bool Move(long target, int dir);
};

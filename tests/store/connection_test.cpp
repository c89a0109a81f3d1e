/*
 * Tests the thin layer over SQLite that the store is built on: opening and configuring a file,
 * binding and reading values, reporting errors and reusing prepared statements. Each test works on
 * a database file in a temporary folder of its own. A statement is prepared, bound and then
 * stepped to a row before its columns are read; run, rows, row and value wrap those steps in one
 * call. Failures are checked by SQLite's numeric result codes, since callers can depend on them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "store/connection.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::TempDir;

std::string scalarText(Connection& conn, const std::string& sql) {
    Statement statement = conn.prepare(sql);
    statement.bind({});
    EXPECT_TRUE(statement.step()) << sql;
    return statement.text(0);
}

// Gives 0 when nothing was thrown, which is SQLite's code for success and so cannot be mistaken
// for a failure. Any other kind of exception passes through and fails the test.
int failureCode(const std::function<void()>& action, std::string* message = nullptr) {
    try {
        action();
    } catch (const SQLiteError& error) {
        if (message != nullptr) *message = error.message();
        return error.code();
    }
    return 0;
}

TEST(Connection, NewFileGetsStudioSettingsAndExistingPagesStay) {
    TempDir dir;
    {
        // The inner block closes the connection at its end, and the same is done below so that
        // old.sqlite is really opened anew.
        Connection conn((dir / "new.sqlite").string());
        EXPECT_EQ(conn.userVersion(), 0);
        conn.exec("CREATE TABLE t (x)");
        EXPECT_EQ(scalarText(conn, "PRAGMA page_size"), "65536");
        EXPECT_EQ(scalarText(conn, "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(scalarText(conn, "PRAGMA foreign_keys"), "1");
        EXPECT_EQ(conn.busyTimeout(), std::chrono::milliseconds(5000));
    }
    {
        Connection conn((dir / "old.sqlite").string());
        // The order matters: SQLite cannot change the page size of a database in WAL mode, so the
        // journal mode is switched first. VACUUM then makes sure the file is built with the
        // 4096-byte pages.
        conn.exec("PRAGMA journal_mode=DELETE; PRAGMA page_size=4096; CREATE TABLE t (x); VACUUM;");
    }
    Connection reopened((dir / "old.sqlite").string());
    // Opening asks for 65536, but a file that already has pages keeps its own size.
    EXPECT_EQ(scalarText(reopened, "PRAGMA page_size"), "4096");
}

TEST(Connection, OpeningInMissingFolderFailsAsCantOpen) {
    TempDir dir;
    std::string message;
    // 14 is SQLITE_CANTOPEN. SQLite creates a missing file but not a missing folder.
    EXPECT_EQ(failureCode([&] { Connection((dir / "missing" / "x.sqlite").string()); }, &message), 14);
    EXPECT_FALSE(message.empty());
}

TEST(Connection, EmptyBlobStaysZeroLengthNotNull) {
    TempDir dir;
    Connection conn((dir / "db.sqlite").string());
    conn.exec("CREATE TABLE t (b BLOB)");
    // SQLite binds NULL when handed a null blob pointer, and an empty vector may well have one. A
    // zero-length blob therefore needs care, or it would be stored as NULL.
    conn.run("INSERT INTO t VALUES (?)", {Bytes{}});
    conn.run("INSERT INTO t VALUES (?)", {Bytes{1, 2, 3}});
    EXPECT_EQ(conn.int64Column("SELECT length(b) FROM t WHERE b IS NOT NULL"), (std::vector<std::int64_t>{0, 3}));
    Statement statement = conn.prepare("SELECT b FROM t ORDER BY rowid");
    statement.bind({});
    ASSERT_TRUE(statement.step());
    EXPECT_FALSE(statement.isNull(0));
    // data() gives nothing for a zero-length blob as it does for NULL, so a caller who must tell
    // them apart has to ask isNull.
    EXPECT_EQ(statement.data(0), std::nullopt);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.data(0), (Bytes{1, 2, 3}));
}

TEST(Connection, ValuesBindAsTheirSQLiteTypes) {
    TempDir dir;
    Connection conn((dir / "db.sqlite").string());
    // The column has no declared type, so SQLite converts nothing and typeof shows exactly what
    // was bound. A bool goes in as integer 1, an ID as its plain number, a Date as real seconds
    // and an empty optional as NULL.
    conn.exec("CREATE TABLE t (v)");
    const std::optional<std::string> absent;
    conn.run("INSERT INTO t VALUES (?), (?), (?), (?), (?), (?), (?)",
             {std::int64_t{7}, true, 2.5, "text", ClipID(9), absent, Date{12.5}});
    Statement statement = conn.prepare("SELECT typeof(v) || ':' || quote(v) FROM t ORDER BY rowid");
    statement.bind({});
    std::vector<std::string> rows;
    while (statement.step()) rows.push_back(statement.text(0));
    EXPECT_EQ(rows, (std::vector<std::string>{"integer:7", "integer:1", "real:2.5", "text:'text'", "integer:9",
                                              "null:NULL", "real:12.5"}));
}

TEST(Connection, FailuresCarryCodeAndMessage) {
    TempDir dir;
    Connection conn((dir / "db.sqlite").string());
    conn.exec("CREATE TABLE t (x UNIQUE)");
    conn.run("INSERT INTO t VALUES (1)");

    std::string message;
    // 25 is SQLITE_RANGE: there is one placeholder and two values, and the message names the
    // position that failed.
    EXPECT_EQ(failureCode([&] { conn.run("INSERT INTO t VALUES (?)", {1, 2}); }, &message), 25);
    EXPECT_EQ(message, "bind 2");
    // 19 is the primary SQLITE_CONSTRAINT code, not the extended one that singles out UNIQUE; the
    // message carries that detail.
    EXPECT_EQ(failureCode([&] { conn.run("INSERT INTO t VALUES (?)", {1}); }, &message), 19);
    EXPECT_NE(message.find("UNIQUE"), std::string::npos);
    // A failed prepare adds the SQL text to its message, while exec below passes on SQLite's own
    // words unchanged.
    EXPECT_EQ(failureCode([&] { conn.prepare("SELEC 1"); }, &message), 1);
    EXPECT_NE(message.find(" in: SELEC 1"), std::string::npos);
    EXPECT_EQ(failureCode([&] { conn.exec("DROP TABLE missing"); }, &message), 1);
    EXPECT_EQ(message, "no such table: missing");
    EXPECT_STREQ(SQLiteError(1, "m").what(), "SQLite error 1: m");

    // A shorter list leaves the rest NULL, and the connection still works.
    conn.exec("CREATE TABLE pair (a, b)");
    // run returns the number of rows changed.
    EXPECT_EQ(conn.run("INSERT INTO pair VALUES (?, ?)", {1}), 1);
    EXPECT_EQ(conn.int64Column("SELECT b IS NULL FROM pair"), std::vector<std::int64_t>{1});
}

TEST(Connection, AttachedFileIsReadOnlyUnmappedAndNamedExactly) {
    TempDir dir;
    // Characters that end a URI's path or start an escape must stay part of
    // the file's name.
    const std::filesystem::path other = dir / "it's 100% ?mode=rw#x.sqlite";
    // The unnamed connection closes at the end of this statement, before the file is attached.
    Connection(other.string()).exec("CREATE TABLE t (x); INSERT INTO t VALUES (7);");
    Connection conn((dir / "db.sqlite").string());
    conn.attachForReading(other, "src");
    EXPECT_EQ(scalarText(conn, "SELECT x FROM src.t"), "7");
    // Memory mapping is turned off for the attached file alone; the main database keeps its own.
    EXPECT_EQ(scalarText(conn, "PRAGMA src.mmap_size"), "0");
    EXPECT_NE(scalarText(conn, "PRAGMA main.mmap_size"), "0");
    // 8 is SQLITE_READONLY.
    EXPECT_EQ(failureCode([&] { conn.exec("INSERT INTO src.t VALUES (8)"); }), 8);
    conn.exec("DETACH DATABASE src");
    // Opening by plain path reaches the same file, so the attached name was taken literally. The
    // lone 7 shows that the refused insert left nothing.
    Connection reopened(other.string());
    EXPECT_EQ(scalarText(reopened, "SELECT group_concat(x) FROM t"), "7");
}

// SQL run again reuses the statement prepared for it, which must then act
// as a new one: from its first row, with nothing bound, on today's schema.
TEST(Connection, AStatementRunAgainStartsAfresh) {
    TempDir dir;
    Connection conn((dir / "db.sqlite").string());
    conn.exec("CREATE TABLE n (x); INSERT INTO n VALUES (1), (2), (3);");
    const std::string query = "SELECT x, ? FROM n ORDER BY x";
    {
        // Left in the middle, on row 2 of 3 and with 7 bound, so a reused statement that was not
        // reset would show it.
        Statement left = conn.prepare(query);
        left.bind({7});
        ASSERT_TRUE(left.step());
        ASSERT_TRUE(left.step());
    }
    {
        Statement again = conn.prepare(query);
        // Nothing is bound this time. The first row must be 1 again and the second column NULL,
        // not the 7 left from before.
        ASSERT_TRUE(again.step());
        EXPECT_EQ(again.int64(0), 1);
        EXPECT_TRUE(again.isNull(1));
        // The same text twice at once: each reads on its own.
        Statement inner = conn.prepare(query);
        // While again is still in use, the same SQL must get a statement of its own. If the two
        // shared one, stepping inner to 2 would move again along, and its next step would give 3.
        ASSERT_TRUE(inner.step());
        ASSERT_TRUE(inner.step());
        EXPECT_EQ(inner.int64(0), 2);
        ASSERT_TRUE(again.step());
        EXPECT_EQ(again.int64(0), 2);
    }
    const auto columns = [&] {
        return conn.rows("SELECT * FROM n", {}, [](const Statement& row) { return row.columnCount(); });
    };
    EXPECT_EQ(columns(), std::vector<int>({1, 1, 1}));
    // The same SELECT * text ran before this change, so a kept statement has to be prepared anew
    // to see the second column.
    conn.exec("ALTER TABLE n ADD COLUMN y DEFAULT 5");
    EXPECT_EQ(columns(), std::vector<int>({2, 2, 2}));
    // Many more texts than are kept: the first is prepared again, as good.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(conn.int64Column("SELECT " + std::to_string(i)), std::vector<std::int64_t>{i});
    EXPECT_EQ(conn.int64Column("SELECT x FROM n ORDER BY x"), std::vector<std::int64_t>({1, 2, 3}));
    // This was the first text of the loop, with 599 others run after it.
    EXPECT_EQ(conn.int64Column("SELECT 0"), std::vector<std::int64_t>{0});
}

// A single-row read says "no row" and "NULL" alike as nothing, and stops
// after its first row without spoiling the statement for the next read.
TEST(Connection, FirstRowAndFirstValue) {
    TempDir dir;
    Connection conn((dir / "db.sqlite").string());
    // Row 1 holds ordinary values, row 2 NULLs and row 3 zeros and an empty text. There is no row
    // 4, which the checks below use as the missing row.
    conn.exec("CREATE TABLE t (i, r, s, f); INSERT INTO t VALUES (7, 2.5, 'seven', 3), (NULL, NULL, NULL, NULL), (0, "
              "0, '', 0);");

    EXPECT_EQ(conn.value<std::int64_t>("SELECT i FROM t WHERE rowid = ?", {1}), 7);
    EXPECT_EQ(conn.value<double>("SELECT r FROM t WHERE rowid = 1"), 2.5);
    EXPECT_EQ(conn.value<std::string>("SELECT s FROM t WHERE rowid = 1"), "seven");
    EXPECT_EQ(conn.value<bool>("SELECT f FROM t WHERE rowid = 1"), true);
    // False and zero are values, and must not come back as nothing.
    EXPECT_EQ(conn.value<bool>("SELECT f FROM t WHERE rowid = 3"), false);
    EXPECT_EQ(conn.value<std::int64_t>("SELECT i FROM t WHERE rowid = 3"), 0);
    for (const char* column : {"i", "r", "s", "f"}) {
        SCOPED_TRACE(column);
        const std::string null = std::string("SELECT ") + column + " FROM t WHERE rowid = 2";
        const std::string none = std::string("SELECT ") + column + " FROM t WHERE rowid = 4";
        // NULL is recognised before any conversion, so the type asked for need not match the
        // column.
        EXPECT_FALSE(conn.value<std::int64_t>(null));
        EXPECT_FALSE(conn.value<std::string>(null));
        EXPECT_FALSE(conn.value<bool>(none));
        EXPECT_FALSE(conn.value<double>(none));
    }

    const auto firstPair = [&] {
        return conn.row("SELECT i, s FROM t ORDER BY rowid", {},
                        [](const Statement& row) { return std::make_pair(row.optionalInt64(0), row.text(1)); });
    };
    EXPECT_EQ(firstPair(), std::make_pair(std::optional<std::int64_t>(7), std::string("seven")));
    // Both reads stop after the first of three rows. A statement left unreset would go on to the
    // NULL row the next time.
    EXPECT_EQ(firstPair(), firstPair());
    EXPECT_FALSE(conn.row("SELECT i FROM t WHERE 0", {}, [](const Statement& row) { return row.int64(0); }));
}

} // namespace
} // namespace tarnix

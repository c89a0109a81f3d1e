/*
 * Checks that the linked SQLite is the expected build, with the threading mode, limits and
 * extensions the tests name. Short queries run on throwaway in-memory databases through a helper,
 * and compile options are asked for through the C API.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <string>

namespace {

// Runs one statement on an in-memory database and returns the first column
// of its first row as text.
std::string scalar(const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        // The text belongs to the statement and becomes invalid once it is finalized, so it is
        // copied into out first. An SQL NULL comes back as a null pointer and is turned into empty
        // text.
        const unsigned char* text = sqlite3_column_text(statement, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
    } else {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

TEST(SQLiteBuild, IsThePinnedRelease) {
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // source id goes on after the 19 characters of the timestamp.
    EXPECT_EQ(std::string(sqlite3_sourceid()).rfind("2026-07-24 19:02:57", 0), 0u) << sqlite3_sourceid();
    EXPECT_EQ(scalar("SELECT sqlite_source_id()").substr(0, 19), "2026-07-24 19:02:57");
}

TEST(SQLiteBuild, IsMultiThreaded) {
    // Multi-thread mode: one connection per thread, no serialising mutex.
    EXPECT_NE(sqlite3_threadsafe(), 0);
    // sqlite3_threadsafe is nonzero in serialized mode too, so only the compile option tells the
    // two modes apart.
    EXPECT_TRUE(sqlite3_compileoption_used("THREADSAFE=2"));
    EXPECT_TRUE(sqlite3_compileoption_used("MAX_VARIABLE_NUMBER=500000"));
}

TEST(SQLiteBuild, HasFullTextJsonAndMath) {
    struct Case {
        const char* sql;
        const char* expected;
    };
    // The math functions return floating-point values, hence 4.0 and 2.0 rather than 4 and 2.
    const Case cases[] = {
        {"SELECT json_object('b', 1, 'a', json_array(2, 3))", R"({"b":1,"a":[2,3]})"},
        {"SELECT sqrt(16) || ',' || floor(2.5) || ',' || round(pi(), 4)", "4.0,2.0,3.1416"},
        {"SELECT fts5_source_id() IS NOT NULL", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(scalar(c.sql), c.expected) << c.sql;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db,
                                "CREATE VIRTUAL TABLE t USING fts5(body, tokenize='unicode61');"
                                "INSERT INTO t VALUES ('Café on the beach'), ('a quiet street');",
                                nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT body FROM t WHERE t MATCH ? ORDER BY bm25(t)", -1, &statement, nullptr),
              SQLITE_OK);
    // The tokenizer strips diacritics, so the plain "cafe" has to find "Café". The second step
    // then ends the results, as the other row doesn't match.
    sqlite3_bind_text(statement, 1, "cafe", -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "Café on the beach");
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

} // namespace

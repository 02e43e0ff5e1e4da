// BMessage fields: typed items by name, the errors of a failed find, and the
// readable dump.
#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Adds one item of each type, then reads each back in two steps: the status of the find and the
// value. The adds use ASSERT, because the finds mean nothing without them.
TEST(Message, EveryTypeIsFoundAsAdded)
{
    BMessage message('test');
    entry_ref ref("/tmp/pictures", "gear.png");
    BMessage inner('innr');
    inner.AddInt32("depth", 2);
    // Only its address matters: the pointer field has to give back the same address.
    int anchor = 0;
    ASSERT_EQ(message.AddBool("bool", true), B_OK);
    ASSERT_EQ(message.AddInt8("int8", -8), B_OK);
    ASSERT_EQ(message.AddInt16("int16", -1600), B_OK);
    ASSERT_EQ(message.AddInt32("int32", 0x7fffffff), B_OK);
    // Minus 2 to the power of 40 does not fit in 32 bits. Its low 32 bits are all zero, so a value
    // cut to 32 bits would come back as 0.
    ASSERT_EQ(message.AddInt64("int64", -(int64(1) << 40)), B_OK);
    // 2.5 and 0.125 are exact in binary, so the values found can be compared for equality.
    ASSERT_EQ(message.AddFloat("float", 2.5f), B_OK);
    ASSERT_EQ(message.AddDouble("double", 0.125), B_OK);
    ASSERT_EQ(message.AddString("string", "Whirligram"), B_OK);
    ASSERT_EQ(message.AddPoint("point", BPoint(10, 20)), B_OK);
    ASSERT_EQ(message.AddRect("rect", BRect(0, 0, 500, 503)), B_OK);
    ASSERT_EQ(message.AddRef("ref", &ref), B_OK);
    ASSERT_EQ(message.AddPointer("pointer", &anchor), B_OK);
    ASSERT_EQ(message.AddMessage("message", &inner), B_OK);
    const uint32 id = 7;
    ASSERT_EQ(message.AddData("translator_id", B_RAW_TYPE, &id, sizeof(id)), B_OK);

    // The numbers and the bool start with values other than the stored ones, so a find that
    // returns B_OK without writing its result fails the next check.
    bool b = false;
    int8 i8 = 0;
    int16 i16 = 0;
    int32 i32 = 0;
    int64 i64 = 0;
    float f = 0;
    double d = 0;
    const char* s = nullptr;
    BPoint p;
    BRect r;
    entry_ref foundRef;
    void* pointer = nullptr;
    BMessage foundInner;
    const void* data = nullptr;
    ssize_t size = 0;
    EXPECT_EQ(message.FindBool("bool", &b), B_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(message.FindInt8("int8", &i8), B_OK);
    EXPECT_EQ(i8, -8);
    EXPECT_EQ(message.FindInt16("int16", &i16), B_OK);
    EXPECT_EQ(i16, -1600);
    EXPECT_EQ(message.FindInt32("int32", &i32), B_OK);
    EXPECT_EQ(i32, 0x7fffffff);
    EXPECT_EQ(message.FindInt64("int64", &i64), B_OK);
    EXPECT_EQ(i64, -(int64(1) << 40));
    EXPECT_EQ(message.FindFloat("float", &f), B_OK);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(message.FindDouble("double", &d), B_OK);
    EXPECT_EQ(d, 0.125);
    EXPECT_EQ(message.FindString("string", &s), B_OK);
    EXPECT_STREQ(s, "Whirligram");
    EXPECT_EQ(message.FindPoint("point", &p), B_OK);
    EXPECT_EQ(p, BPoint(10, 20));
    EXPECT_EQ(message.FindRect("rect", &r), B_OK);
    EXPECT_EQ(r, BRect(0, 0, 500, 503));
    EXPECT_EQ(message.FindRef("ref", &foundRef), B_OK);
    EXPECT_EQ(foundRef, ref);
    EXPECT_EQ(message.FindPointer("pointer", &pointer), B_OK);
    EXPECT_EQ(pointer, &anchor);
    EXPECT_EQ(message.FindMessage("message", &foundInner), B_OK);
    EXPECT_EQ(foundInner.what, 'innr');
    EXPECT_EQ(foundInner.FindInt32("depth"), 2);
    EXPECT_EQ(message.FindData("translator_id", B_RAW_TYPE, &data, &size), B_OK);
    // An ASSERT, because the comparison below reads sizeof(id) bytes and must not run on a shorter
    // item.
    ASSERT_EQ(size, ssize_t(sizeof(id)));
    EXPECT_EQ(std::memcmp(data, &id, sizeof(id)), 0);

    // The short forms return the value itself and have no status to check.
    EXPECT_EQ(message.FindInt32("int32"), 0x7fffffff);
    EXPECT_STREQ(message.FindString("string"), "Whirligram");
    EXPECT_EQ(message.FindPoint("point"), BPoint(10, 20));
    // One name for each add above, from "bool" to "translator_id". The field inside the nested
    // message is not counted.
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 14);
}

TEST(Message, FailedFindsSayWhy)
{
    BMessage message('why?');
    // The name holds two items, so its valid indexes are 0 and 1. In the table below, index 2 is
    // the first one past the end.
    message.AddInt32("value", 1);
    message.AddInt32("value", 2);
    int32 i32 = 99;
    float f = 0;
    // The calls run while the table is filled, in row order, and each status is kept for the loop
    // below. The finds that fail on i32 come before the one that succeeds, and the later rows do
    // not touch it.
    const struct {
        const char* what;
        status_t status;
        status_t expected;
    } cases[] = {
        { "missing name", message.FindInt32("nothing", &i32), B_NAME_NOT_FOUND },
        { "other type", message.FindFloat("value", &f), B_BAD_TYPE },
        { "index past the end", message.FindInt32("value", 2, &i32), B_BAD_INDEX },
        { "negative index", message.FindInt32("value", -1, &i32), B_BAD_INDEX },
        { "second item", message.FindInt32("value", 1, &i32), B_OK },
        { "adding another type", message.AddString("value", "x"), B_BAD_TYPE },
        { "replacing a missing item", message.ReplaceInt32("value", 5, 3), B_BAD_INDEX },
        { "replacing with another type", message.ReplaceFloat("value", 1.0f), B_BAD_TYPE },
        { "removing a missing name", message.RemoveName("nothing"), B_NAME_NOT_FOUND },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status, c.expected) << c.what;
    // Written by the "second item" row, which reads the 2 at index 1 over the starting 99.
    EXPECT_EQ(i32, 2);
    // The short form turns a missing name into 0 or a null pointer. A caller that must tell this
    // from a stored 0 needs the form with a status.
    EXPECT_EQ(message.FindInt32("nothing"), 0);
    EXPECT_EQ(message.FindString("nothing"), nullptr);
}

TEST(Message, FixedSizeDataKeepsItsSize)
{
    BMessage message;
    const uint32 four = 4;
    const uint16 two = 2;
    // The first item of a fixed-size field sets the size, here 4 bytes. The 2-byte item after it
    // is refused, while "var" takes both sizes.
    EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, &four, sizeof(four), true), B_OK);
    EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, &two, sizeof(two), true), B_BAD_VALUE);
    EXPECT_EQ(message.AddData("var", B_RAW_TYPE, &four, sizeof(four), false), B_OK);
    EXPECT_EQ(message.AddData("var", B_RAW_TYPE, &two, sizeof(two), false), B_OK);
    bool fixedSize = false;
    type_code type = 0;
    EXPECT_EQ(message.GetInfo("raw", &type, &fixedSize), B_OK);
    EXPECT_EQ(type, B_RAW_TYPE);
    EXPECT_TRUE(fixedSize);
    const void* data = nullptr;
    ssize_t size = 0;
    // Index 1 is the shorter item. Its size of 2 shows that a variable field keeps a length for
    // each item.
    EXPECT_EQ(message.FindData("var", B_RAW_TYPE, 1, &data, &size), B_OK);
    EXPECT_EQ(size, 2);
}

TEST(Message, ReplaceRemoveAndInfo)
{
    BMessage message('edit');
    message.AddString("name", "first");
    message.AddString("name", "second");
    message.AddInt32("count", 1);

    // Replaces the second item only; the first one stays as it was.
    EXPECT_EQ(message.ReplaceString("name", 1, "third"), B_OK);
    EXPECT_STREQ(message.FindString("name", 1), "third");
    EXPECT_EQ(message.ReplaceInt32("count", 5), B_OK);
    EXPECT_EQ(message.FindInt32("count"), 5);

    char* name = nullptr;
    type_code type = 0;
    int32 count = 0;
    // The index counts the fields of the given type, not the items. "name" is string field 0 and
    // its two items are reported in count.
    EXPECT_EQ(message.GetInfo(B_STRING_TYPE, 0, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "name");
    EXPECT_EQ(count, 2);
    // The two errors differ: a string field exists but there is no second one, while no float
    // field exists at all.
    EXPECT_EQ(message.GetInfo(B_STRING_TYPE, 1, &name, &type, &count), B_BAD_INDEX);
    EXPECT_EQ(message.GetInfo(B_FLOAT_TYPE, 0, &name, &type, &count), B_BAD_TYPE);
    // With B_ANY_TYPE the index runs over all the fields in the order they were added, so 1 is
    // "count".
    EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "count");
    EXPECT_EQ(message.CountNames(B_INT32_TYPE), 1);

    // The items behind a removed one move up, so "third" goes from index 1 to index 0, and the
    // same call can be repeated to remove it.
    EXPECT_EQ(message.RemoveData("name", 0), B_OK);
    EXPECT_STREQ(message.FindString("name"), "third");
    EXPECT_EQ(message.RemoveData("name", 0), B_OK);
    EXPECT_FALSE(message.HasString("name")); // the last item takes the field with it
    EXPECT_EQ(message.RemoveName("count"), B_OK);
    EXPECT_TRUE(message.IsEmpty());
}

TEST(Message, CopiesAreIndependent)
{
    BMessage original('orig');
    original.AddString("name", "before");
    BMessage copy(original);
    // Changes a shared field and adds a new one, so both kinds of change would show in the
    // original if the two shared their storage.
    copy.ReplaceString("name", "after");
    copy.AddInt32("extra", 1);
    EXPECT_STREQ(original.FindString("name"), "before");
    EXPECT_FALSE(original.HasInt32("extra"));
    BMessage assigned;
    assigned = copy;
    EXPECT_EQ(assigned.what, 'orig');
    EXPECT_STREQ(assigned.FindString("name"), "after");
    // Emptying the source after the assignment shows that the assigned message has its own two
    // fields, "name" and "extra".
    copy.MakeEmpty();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(assigned.CountNames(B_ANY_TYPE), 2);
}

namespace {

// Returns what PrintToStream writes, by redirecting standard output into a string. The captures
// cannot be nested, so each one is ended before the next starts.
std::string Dump(const BMessage& message)
{
    testing::internal::CaptureStdout();
    message.PrintToStream();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(MessageDump, ShowsTheCodeThreeWays)
{
    // The code is shown as characters only where they can be printed: 'red' has a zero top byte
    // and is shown as three letters. 0x41004242 has a zero byte between printable ones and gets no
    // quoted form, like 0 and 1. The hexadecimal and decimal forms are there in each case.
    const struct {
        uint32 what;
        const char* header;
    } cases[] = {
        { 'draw', "BMessage: 'draw' 0x64726177 1685217655\n" },
        { 'red', "BMessage: 'red' 0x00726564 7497060\n" },
        { B_QUIT_REQUESTED, "BMessage: '_QRQ' 0x5f515251 1599165009\n" },
        { 0, "BMessage: 0x00000000 0\n" },
        { 1, "BMessage: 0x00000001 1\n" },
        { 0x41004242, "BMessage: 0x41004242 1090536002\n" },
    };
    // These messages have no fields, so the header line is the whole dump.
    for (const auto& c : cases)
        EXPECT_EQ(Dump(BMessage(c.what)), c.header);
}

TEST(MessageDump, ShowsEveryFieldInOrder)
{
    BMessage message('sfpl');
    entry_ref ref("/home/user", "curve.png");
    BMessage inner('innr');
    inner.AddBool("nested", false);
    // Contains a zero byte and bytes above 0x7f, which must come out as two hexadecimal digits
    // each and must not end the item early.
    const uint8 raw[] = { 0x01, 0xab, 0x00, 0xff };
    // The quotes and the newline must be escaped in the dump, so that an item stays on one line.
    message.AddString("name", "gear \"one\"\n");
    message.AddString("name", "two");
    message.AddRef("directory", &ref);
    message.AddData("translator_id", B_RAW_TYPE, raw, sizeof(raw));
    // A four-character code stored as an int32 is dumped as a plain number: 'PNG ' is 0x504e4720,
    // or 1347307296.
    message.AddInt32("translator_format", 'PNG ');
    message.AddInt8("int8", -3);
    message.AddInt16("int16", 300);
    message.AddInt64("int64", 5000000000LL);
    message.AddBool("bool", true);
    message.AddFloat("float", 0.5f);
    message.AddDouble("double", -2.25);
    message.AddPoint("point", BPoint(10, 20.5));
    message.AddRect("rect", BRect(0, 0, 500, 503));
    // Built from bare numbers, so the dump is the same on each run and needs no living looper.
    message.AddMessenger("messenger", BMessenger::FromTokens(3, 5));
    message.AddPointer("pointer", nullptr);
    message.AddMessage("message", &inner);
    // Type code 1 has no printable characters, so the dump gives the type in hexadecimal and the
    // item as raw bytes. Only the first 2 of the 4 bytes are added.
    message.AddData("odd", 1, raw, 2);
    const uint8 red[] = { 255, 0, 0, 255 };
    message.AddData("colour", B_RGB_COLOR_TYPE, red, sizeof(red));

    // Compared as one string, so the order of fields, the "item" and "items" wording and the
    // indentation all count. The fields of the nested message stand four spaces deeper than the
    // outer ones.
    EXPECT_EQ(Dump(message),
        "BMessage: 'sfpl' 0x7366706c 1936093292\n"
        "  \"name\": CSTR, 2 items\n"
        "    [0] \"gear \\\"one\\\"\\n\"\n"
        "    [1] \"two\"\n"
        "  \"directory\": RREF, 1 item\n"
        "    [0] entry_ref(\"/home/user/curve.png\")\n"
        "  \"translator_id\": RAWT, 1 item\n"
        "    [0] 4 bytes: 01 ab 00 ff\n"
        "  \"translator_format\": LONG, 1 item\n"
        "    [0] 1347307296\n"
        "  \"int8\": BYTE, 1 item\n"
        "    [0] -3\n"
        "  \"int16\": SHRT, 1 item\n"
        "    [0] 300\n"
        "  \"int64\": LLNG, 1 item\n"
        "    [0] 5000000000\n"
        "  \"bool\": BOOL, 1 item\n"
        "    [0] true\n"
        "  \"float\": FLOT, 1 item\n"
        "    [0] 0.5\n"
        "  \"double\": DBLE, 1 item\n"
        "    [0] -2.25\n"
        "  \"point\": BPNT, 1 item\n"
        "    [0] BPoint(10, 20.5)\n"
        "  \"rect\": RECT, 1 item\n"
        "    [0] BRect(0, 0, 500, 503)\n"
        "  \"messenger\": MSNG, 1 item\n"
        "    [0] BMessenger(looper 3, handler 5)\n"
        "  \"pointer\": PNTR, 1 item\n"
        "    [0] (nil)\n"
        "  \"message\": MSGG, 1 item\n"
        "    [0] BMessage: 'innr' 0x696e6e72 1768844914\n"
        "      \"nested\": BOOL, 1 item\n"
        "        [0] false\n"
        "  \"odd\": 0x00000001, 1 item\n"
        "    [0] 2 bytes: 01 ab\n"
        "  \"colour\": RGBC, 1 item\n"
        "    [0] rgb_color(255, 0, 0, 255)\n");
}

// Items whose bytes came from AddData: none is read past its bytes, and
// none that is not a value of its type is handed out as one.
TEST(Message, DamagedItemsAreBadDataAndDumpAsTheirBytes)
{
    // Where bytes hold a zero inside or at the end, the string is built with an explicit length,
    // since it would otherwise stop at the first zero. A ref needs a folder, a zero, a name and a
    // second zero; "/a\0b" lacks only the last one. A bool must be a single byte of 0 or 1.
    const struct {
        const char* what;
        type_code type;
        std::string bytes;
        const char* dumped;
    } cases[] = {
        { "string without its zero", B_STRING_TYPE, "abc", "3 bytes: 61 62 63" },
        { "empty string item", B_STRING_TYPE, "", "0 bytes" },
        { "ref without zeros", B_REF_TYPE, "/tmp", "4 bytes: 2f 74 6d 70" },
        { "ref with its folder only", B_REF_TYPE, std::string("/a\0", 3), "3 bytes: 2f 61 00" },
        { "ref without the last zero", B_REF_TYPE, std::string("/a\0b", 4),
            "4 bytes: 2f 61 00 62" },
        { "bool that is not 0 or 1", B_BOOL_TYPE, "\x50", "1 bytes: 50" },
        { "bool of two bytes", B_BOOL_TYPE, std::string("\1\0", 2), "2 bytes: 01 00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BMessage message;
        // AddData takes the bytes as they are, whatever the type says. The damage is only reported
        // when the item is read.
        ASSERT_EQ(
            message.AddData("item", c.type, c.bytes.data(), ssize_t(c.bytes.size()), false), B_OK);
        status_t found = B_ERROR;
        if (c.type == B_STRING_TYPE) {
            // The results are filled beforehand, so the checks can tell that a failed find leaves
            // the caller's variable alone.
            const char* text = "untouched";
            std::string copy = "untouched";
            found = message.FindString("item", &text);
            // The pointer form and the std::string form must agree on the error.
            EXPECT_EQ(message.FindString("item", &copy), found);
            EXPECT_STREQ(text, "untouched");
            EXPECT_EQ(copy, "untouched");
            // Without a status to return, damage looks like a missing item: a null pointer here,
            // and the caller's fallback from GetString.
            EXPECT_EQ(message.FindString("item", 0), nullptr);
            EXPECT_STREQ(message.GetString("item", "fallback"), "fallback");
        } else if (c.type == B_REF_TYPE) {
            entry_ref ref("/untouched", "name");
            found = message.FindRef("item", &ref);
            EXPECT_EQ(ref, entry_ref("/untouched", "name"));
        } else {
            // Starts as true, so a failed find that cleared it would be noticed. The short form
            // below gives false instead.
            bool value = true;
            found = message.FindBool("item", &value);
            EXPECT_TRUE(value);
            EXPECT_FALSE(message.FindBool("item"));
        }
        EXPECT_EQ(found, B_BAD_DATA);
        // The dump still names the declared type but shows the item as a byte count with its
        // bytes.
        EXPECT_EQ(Dump(message),
            std::string("BMessage: 0x00000000 0\n  \"item\": ")
                + (c.type == B_STRING_TYPE     ? "CSTR"
                        : c.type == B_REF_TYPE ? "RREF"
                                               : "BOOL")
                + ", 1 item\n    [0] " + c.dumped + "\n");
    }

    // Bytes that are a value of the type still read as one.
    BMessage good;
    // Seven bytes with the closing zero: "/a", a zero, "b", a zero, "c", a zero. The ref ends at
    // the second zero and what follows is ignored, giving folder "/a" and name "b".
    const char inner[] = "/a\0b\0c";
    good.AddData("ref", B_REF_TYPE, inner, sizeof(inner), false);
    // Four bytes with the closing zero. The text ends at the first zero, so "x" is found and the
    // rest is no error.
    good.AddData("string", B_STRING_TYPE, "x\0y", 4, false);
    good.AddData("bool", B_BOOL_TYPE, "\1", 1, true);
    entry_ref ref;
    EXPECT_EQ(good.FindRef("ref", &ref), B_OK);
    EXPECT_EQ(ref, entry_ref("/a", "b"));
    EXPECT_STREQ(good.FindString("string"), "x");
    EXPECT_TRUE(good.FindBool("bool"));
}

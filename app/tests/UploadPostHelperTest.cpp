/*
 * Checks the multipart/form-data body built for a picture upload: its random boundary, its exact
 * bytes, how names and values are encoded, and whether an independent parser can read it back. The
 * boundary is kept in static state for the whole run and drawn from the installed random service,
 * so the fixture resets that state and installs a fake source with known draws before each test.
 * Expected bodies can therefore be written out in full.
 */
#include "UploadPostHelper.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Cycles through fixed draws and counts them.
class FakeRandom : public platform::Random {
public:
    // The count lives with the caller because the installed service set owns this object. The
    // pointer must stay valid while the set is installed, and draws must not be empty, since
    // next() takes a remainder by its size.
    explicit FakeRandom(std::vector<double> draws, int* calls) : draws_(std::move(draws)), calls_(calls) {}
    double next() override { return draws_[(*calls_)++ % draws_.size()]; }

private:
    std::vector<double> draws_;
    int* calls_;
};

std::string asText(const platform::Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}
platform::Bytes asBytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// The loop variable is unsigned so that bytes from 0x80 up shift to a value of 0 to 15: 0xE9 gives
// "e9". A negative char would index before the table.
std::string hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

class UploadPostHelperTest : public testing::Test {
protected:
    // The expected letters fit the draw times 25, rounded down, counted from a: 0.0 gives 0 (a),
    // 0.5 gives 12 (m), 0.999 gives 24 (y).
    void SetUp() override { useDraws({0.0, 0.5, 0.999}); }  // gives "amy" repeated
    // Installing an empty set drops the fake source, which still points at calls_, before the
    // fixture goes.
    void TearDown() override
    {
        UploadPostHelper::resetForTests();
        platform::install(platform::ServiceSet{});
    }
    void useDraws(std::vector<double> draws)
    {
        UploadPostHelper::resetForTests();
        calls_ = 0;
        platform::ServiceSet set;
        set.random = std::make_unique<FakeRandom>(std::move(draws), &calls_);
        platform::install(std::move(set));
    }
    int calls_ = 0;
};

TEST_F(UploadPostHelperTest, BoundaryIsMadeOncePerRunFromTheRandomSource)
{
    const std::string boundary = UploadPostHelper::getBoundary();
    // The 32 characters are "amy" ten times, then "am", one draw each. The second call returns the
    // kept boundary, so the count stays at 32.
    EXPECT_EQ(boundary, "amyamyamyamyamyamyamyamyamyamyam");
    EXPECT_EQ(UploadPostHelper::getBoundary(), boundary);
    EXPECT_EQ(calls_, 32);

    useDraws({0.2});  // a new run
    EXPECT_EQ(UploadPostHelper::getBoundary(), std::string(32, 'f'));
}

TEST_F(UploadPostHelperTest, BoundaryNeverHoldsZ)
{
    // A draw of 1.0 would give place 25, the letter z, so it has to be held at 24 like the draw
    // just below it.
    useDraws({0.99999999, 1.0});
    EXPECT_EQ(UploadPostHelper::getBoundary(), std::string(32, 'y'));
}

TEST_F(UploadPostHelperTest, BoundaryWithoutRandomServiceFailsLoudly)
{
    UploadPostHelper::resetForTests();
    platform::install(platform::ServiceSet{});
    EXPECT_THROW(UploadPostHelper::getBoundary(), std::logic_error);
}

TEST_F(UploadPostHelperTest, BodyIsByteExact)
{
    const std::string b = "amyamyamyamyamyamyamyamyamyamyam";
    // The picture holds a zero byte and a CR LF pair, so a body cut at the zero or altered at line
    // ends would not match.
    const platform::Bytes jpeg{0xFF, 0xD8, 0x00, 0x0D, 0x0A, 0xFF, 0xD9};
    const std::string expected = "--" + b +
                                 "\r\n"
                                 "Content-Disposition: form-data; name=\"id\"\r\n\r\n"
                                 "42\r\n"
                                 "--" +
                                 b +
                                 "\r\n"
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"file.jpg\"\r\n"
                                 "Content-Type: image/jpeg\r\n\r\n" +
                                 asText(jpeg) +
                                 "\r\n"
                                 "--" +
                                 b + "--";
    EXPECT_EQ(asText(UploadPostHelper::getPostData("file", jpeg, {{"id", "42"}})), expected);
}

TEST_F(UploadPostHelperTest, WithoutFieldsTheBodyStartsWithThePicture)
{
    const std::string body = asText(UploadPostHelper::getPostData("file", asBytes("J")));
    EXPECT_EQ(body,
              "--amyamyamyamyamyamyamyamyamyamyam\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"file.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\nJ\r\n--amyamyamyamyamyamyamyamyamyamyam--");
}

TEST_F(UploadPostHelperTest, NamesGoOneBytePerCharacterValuesInUtf8)
{
    // é is U+00E9 and € is U+20AC: as names they become the bytes E9 and AC.
    const std::string body = asText(UploadPostHelper::getPostData(
        "fot\xC3\xA9", asBytes("J"), {{"n\xC3\xA9\xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"}}));
    EXPECT_NE(body.find("name=\"n\xE9\xAC\"\r\n\r\ncaf\xC3\xA9 \xE2\x82\xAC\r\n"), std::string::npos) << hex(body);
    // The same name appears twice in this header: one byte per character as the field name, but in
    // UTF-8 within the file name.
    EXPECT_NE(body.find("name=\"fot\xE9\"; filename=\"fot\xC3\xA9.jpg\"\r\n"), std::string::npos) << hex(body);
}

TEST_F(UploadPostHelperTest, MalformedUtf8InANameIsKeptByteForByte)
{
    // Three ways to be malformed: a lead byte at the end, a lead byte followed by an ordinary
    // character, and a byte that UTF-8 does not use.
    const std::string body =
        asText(UploadPostHelper::getPostData("f", asBytes("J"), {{"a\xC3", "v"}, {"b\xC3(", "x"}, {"\xFF", "w"}}));
    EXPECT_NE(body.find("name=\"a\xC3\"\r\n"), std::string::npos) << hex(body);
    EXPECT_NE(body.find("name=\"b\xC3(\"\r\n"), std::string::npos) << hex(body);
    EXPECT_NE(body.find("name=\"\xFF\"\r\n"), std::string::npos) << hex(body);
}

// Python's standard email package parses the body as a MIME multipart message and prints one
// line per part: name, file name, content type and the payload in hex.
constexpr const char* kReadBack = R"(import sys
from email import policy
from email.parser import BytesParser
body = open(sys.argv[1], 'rb').read()
head = b'Content-Type: multipart/form-data; boundary="' + sys.argv[2].encode() + b'"\r\n\r\n'
message = BytesParser(policy=policy.HTTP).parsebytes(head + body)
print('defects', len(message.defects))
for part in message.iter_parts():
    print(part.get_param('name', header='content-disposition'), part.get_filename() or '-',
          part.get_content_type(), part.get_payload(decode=True).hex(), len(part.defects))
)";

std::string readBackWithPython(const platform::Bytes& body, const std::string& boundary)
{
    const std::filesystem::path dir = testing::TempDir();
    const std::filesystem::path bodyFile = dir / "velmora-multipart-body";
    const std::filesystem::path script = dir / "velmora-multipart-read.py";
    // Both streams are temporaries, closed at the end of their statement, so the files are fully
    // written before the command reads them.
    std::ofstream(bodyFile, std::ios::binary).write(reinterpret_cast<const char*>(body.data()), body.size());
    std::ofstream(script) << kReadBack;
    const std::string command = "python3 '" + script.string() + "' '" + bodyFile.string() + "' " + boundary;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run python3");
    std::string out;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) out.append(buffer.data(), n);
    return out;
}

TEST_F(UploadPostHelperTest, AnIndependentMultipartParserReadsEveryPart)
{
    std::string jpeg = "\xFF\xD8\xFF\xE0";
    // The loop adds every byte value, and the tail adds line breaks and dashes that resemble a
    // delimiter, which must not end the part early.
    for (int byte = 0; byte < 256; ++byte) jpeg += static_cast<char>(byte);
    jpeg += "\r\n\n\r--\r\n--x\xFF\xD9";
    const std::string note = "Caf\xC3\xA9 \xE2\x82\xAC\r\nsecond line";
    const platform::Bytes body = UploadPostHelper::getPostData(
        "bank_deposit", asBytes(jpeg),
        {{"id", "42"}, {"cash_out_payment_method", "Bank deposit"}, {"note", note}, {"empty", ""}});

    // Plain fields carry no file name or content type, so the script prints a dash and the MIME
    // default text/plain; the empty value leaves two spaces where its hex would stand.
    std::ostringstream expected;
    expected << "defects 0\n"
             << "id - text/plain " << hex("42") << " 0\n"
             << "cash_out_payment_method - text/plain " << hex("Bank deposit") << " 0\n"
             << "note - text/plain " << hex(note) << " 0\n"
             << "empty - text/plain  0\n"
             << "bank_deposit bank_deposit.jpg image/jpeg " << hex(jpeg) << " 0\n";
    EXPECT_EQ(readBackWithPython(body, UploadPostHelper::getBoundary()), expected.str());
}

}  // namespace

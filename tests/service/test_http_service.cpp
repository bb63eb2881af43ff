// The service over HTTP with a fake engine: the three operations, every fault,
// the WSDL and health check, body limits, the busy queue and concurrency.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <future>

#include "fake_engine.h"
#include "soap_text.h"
#include "support/running_service.h"

namespace ocrgated::testing {

using namespace testing_support;
namespace {

const std::string kAction = "http://quillory.org/ocrgate/";

ServiceOptions Options() {
    ServiceOptions options;
    options.threads = 2;
    options.queue_capacity = 4;
    return options;
}

std::vector<std::string> Words(const std::string& json) {
    std::vector<std::string> words;
    const auto reply = nlohmann::json::parse(json);
    for (const auto& line : reply.at("words_result"))
        words.push_back(line.at("words"));
    EXPECT_EQ(reply.at("words_result_num"), words.size());
    return words;
}

TEST(HttpService, HelloWorldWithEverySoapActionForm) {
    RunningService running(Options(), FakeFactory());
    for (const std::string& action : std::vector<std::string>{
             "", "\"\"", "\"" + kAction + "HelloWorld\"", kAction + "HelloWorld"}) {
        const auto answer = PostSoap(running, SoapRequest("HelloWorld"), action);
        EXPECT_EQ(answer.status, 200) << action;
        EXPECT_EQ(answer.content_type, "text/xml; charset=utf-8");
        EXPECT_EQ(ResultOf(answer.body, "HelloWorld"), "Hello World") << answer.body;
        EXPECT_NE(answer.body.find("<HelloWorldResponse xmlns=\"http://quillory.org/ocrgate/\">"),
                  std::string::npos);
    }
}

TEST(HttpService, ImgBase64ToTextAnswersTheEnginesLines) {
    RunningService running(Options(), FakeFactory());
    const auto answer =
        PostSoap(running, SoapRequest("imgbase64totext", "img", Base64("lines:第一行|a & b <c>")),
                 "\"" + kAction + "imgbase64totext\"");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(Words(ResultOf(answer.body, "imgbase64totext")),
              (std::vector<std::string>{"第一行", "a & b <c>"}));
}

TEST(HttpService, PictureWithoutTextGivesEmptyWordsResult) {
    RunningService running(Options(), FakeFactory());
    const auto answer = PostSoap(running, SoapRequest("imgbase64totext", "img", Base64("blank")));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_TRUE(Words(ResultOf(answer.body, "imgbase64totext")).empty());
}

struct FaultCase {
    const char* name;
    std::string body;
    std::string action;
    std::string code;
    std::string says;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, AnswerHttp500WithSoapFault) {
    static RunningService running(Options(), FakeFactory());
    const auto& c = GetParam();
    const auto answer = PostSoap(running, c.body, c.action);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.content_type, "text/xml; charset=utf-8");
    EXPECT_EQ(Between(answer.body, "<faultcode>", "</faultcode>"), c.code) << answer.body;
    const std::string says = Unescape(Between(answer.body, "<faultstring>", "</faultstring>"));
    EXPECT_NE(says.find(c.says), std::string::npos) << says;
}

INSTANTIATE_TEST_SUITE_P(
    Service, Faults,
    ::testing::Values(
        FaultCase{"NotXml", "hello", "", "soap:Client", "not well-formed XML"},
        FaultCase{"NoBody", "", "", "soap:Client", "not well-formed XML"},
        FaultCase{"BlankAddress", SoapRequest("quillory", "url", " \n "), "", "soap:Client",
                  "no address"},
        FaultCase{"NoEnvelope", "<Body/>", "", "soap:Client", "not a SOAP 1.1 Envelope"},
        FaultCase{"UnknownOperation", SoapRequest("Recognise"), "", "soap:Client",
                  "Unknown operation"},
        FaultCase{"MissingParameter", SoapRequest("imgbase64totext"), "", "soap:Client",
                  "Missing parameter img"},
        FaultCase{"BadBase64", SoapRequest("imgbase64totext", "img", "a*b="), "", "soap:Client",
                  "not valid base64"},
        FaultCase{"EmptyPicture", SoapRequest("imgbase64totext", "img", ""), "", "soap:Client",
                  "no picture"},
        FaultCase{"NotAPicture", SoapRequest("imgbase64totext", "img", Base64("bad")), "",
                  "soap:Client", "Not a picture we can read"},
        FaultCase{"PictureTooLarge", SoapRequest("imgbase64totext", "img", Base64("large")), "",
                  "soap:Client", "Picture too large"},
        FaultCase{"RecognitionFailed", SoapRequest("imgbase64totext", "img", Base64("fail")), "",
                  "soap:Server", "Recognition failed"},
        FaultCase{"ActionNamesAnotherOperation", SoapRequest("HelloWorld"),
                  "\"" + kAction + "quillory\"", "soap:Client",
                  "does not match the operation HelloWorld"},
        FaultCase{"ActionInAnotherNamespace", SoapRequest("HelloWorld"),
                  "http://tempuri.org/HelloWorld", "soap:Client", "does not match"},
        FaultCase{"EmptyAddress", SoapRequest("quillory", "url", ""), "", "soap:Client",
                  "no address"},
        FaultCase{"LoopbackAddressRefused",
                  SoapRequest("quillory", "url", "http://127.0.0.1:9/a.png"), "", "soap:Client",
                  "Address refused"},
        FaultCase{"FileSchemeRefused", SoapRequest("quillory", "url", "file:///etc/passwd"), "",
                  "soap:Client", "Address refused"},
        FaultCase{
            "EntityExpansion",
            "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">]>" +
                SoapRequest("quillory", "url", "&y;"),
            "", "soap:Client", "document type declaration"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpService, QuilloryFetchesFromLoopbackWhenAllowed) {
    httplib::Server pictures;
    pictures.Get("/pic", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("lines:fetched line", "image/png");
    });
    pictures.Get("/missing",
                 [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    const int port = pictures.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { pictures.listen_after_bind(); });

    ServiceOptions options = Options();
    options.fetch.allow_private = true;
    RunningService running(options, FakeFactory());
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    const auto ok = PostSoap(running, SoapRequest("quillory", "url", base + "/pic"),
                             "\"" + kAction + "quillory\"");
    EXPECT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(Words(ResultOf(ok.body, "quillory")), std::vector<std::string>{"fetched line"});

    const auto missing = PostSoap(running, SoapRequest("quillory", "url", base + "/missing"));
    EXPECT_EQ(missing.status, 500);
    EXPECT_EQ(Between(missing.body, "<faultcode>", "</faultcode>"), "soap:Server");
    EXPECT_NE(missing.body.find("Fetch failed"), std::string::npos) << missing.body;
    EXPECT_NE(missing.body.find("404"), std::string::npos) << missing.body;

    pictures.stop();
    serving.join();
}

TEST(HttpService, ServesWsdlForAnyCaseOfTheQuery) {
    RunningService running(Options(), FakeFactory());
    auto client = running.Client();
    for (const char* target : {"/ocrgate/ocrgate.asmx?WSDL", "/ocrgate/ocrgate.asmx?wsdl",
                               "/ocrgate/ocrgate.asmx?Wsdl"}) {
        auto result = client.Get(target);
        ASSERT_TRUE(result) << target;
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/xml; charset=utf-8");
        EXPECT_NE(result->body.find("location=\"http://127.0.0.1:" +
                                    std::to_string(running.port()) + "/ocrgate/ocrgate.asmx\""),
                  std::string::npos);
        for (const char* op : {"HelloWorld", "quillory", "imgbase64totext"}) {
            EXPECT_NE(result->body.find("soapAction=\"http://quillory.org/ocrgate/" +
                                        std::string(op) + "\""),
                      std::string::npos)
                << op;
        }
    }
    auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body.rfind("ok ", 0), 0u) << health->body;
    EXPECT_EQ(std::count(health->body.begin(), health->body.end(), '\n'), 1);
}

TEST(HttpService, HostileHostHeaderStaysOutOfTheWsdl) {
    RunningService running(Options(), FakeFactory());
    auto client = running.Client();
    auto result = client.Get("/ocrgate/ocrgate.asmx?WSDL", {{"Host", "evil\"><x y=\""}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body.find("evil"), std::string::npos);
    EXPECT_NE(result->body.find("location=\"http://127.0.0.1:"), std::string::npos);
}

TEST(HttpService, OversizedBodiesGet413AndTheServiceCarriesOn) {
    ServiceOptions options = Options();
    options.max_body = 64 * 1024;
    RunningService running(options, FakeFactory());
    const std::string big = SoapRequest("imgbase64totext", "img", std::string(1 << 20, 'A'));

    // A declared length over the limit is answered before a byte of the body is sent.
    const std::string head =
        "POST /ocrgate/ocrgate.asmx HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
        "Content-Length: " +
        std::to_string(big.size()) + "\r\n\r\n";
    const std::string refused = RawExchange(running.port(), head, false);
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused.substr(0, 100);

    // Without a declared length the body is read up to the limit, then refused.
    std::string chunked =
        "POST /ocrgate/ocrgate.asmx HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 10; ++i)
        chunked += "2000\r\n" + std::string(0x2000, 'A') + "\r\n";
    chunked += "0\r\n\r\n";
    const std::string answer = RawExchange(running.port(), chunked, false);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 100);

    EXPECT_EQ(PostSoap(running, SoapRequest("HelloWorld")).status, 200);
}

TEST(HttpService, FullQueueAnswersServerBusyAtOnce) {
    ServiceOptions options = Options();
    options.threads = 1;
    options.queue_capacity = 1;
    auto gate = std::make_shared<Gate>();
    RunningService running(options, FakeFactory(gate));
    const std::string held = SoapRequest("imgbase64totext", "img", Base64("gate:lines:held"));

    auto first = std::async(std::launch::async, [&] { return PostSoap(running, held); });
    ASSERT_TRUE(gate->WaitForArrivals(1));  // the worker is busy
    auto second = std::async(std::launch::async, [&] { return PostSoap(running, held); });
    for (int i = 0; i < 500 && running.service().pool().waiting() < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(running.service().pool().waiting(), 1u);  // the queue is full

    const auto busy = PostSoap(running, held);
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.retry_after, "1");
    EXPECT_EQ(Between(busy.body, "<faultcode>", "</faultcode>"), "soap:Server");
    EXPECT_NE(busy.body.find("Server busy"), std::string::npos) << busy.body;
    EXPECT_EQ(PostSoap(running, SoapRequest("HelloWorld")).status, 200);  // quick work still flows
    auto ready = running.Client().Get("/readyz");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 503);
    EXPECT_EQ(ready->body, "queue full\n");

    gate->Open();
    EXPECT_EQ(first.get().status, 200);
    EXPECT_EQ(second.get().status, 200);
}

TEST(HttpService, ConcurrentRequestsEachGetTheirOwnAnswer) {
    ServiceOptions options = Options();
    options.queue_capacity = 16;  // room for every client: this test is not about refusals
    RunningService running(options, FakeFactory());
    std::vector<std::future<bool>> clients;
    for (int c = 0; c < 12; ++c) {
        clients.push_back(std::async(std::launch::async, [&, c] {
            bool all = true;
            for (int r = 0; r < 5; ++r) {
                const std::string mine =
                    "client " + std::to_string(c) + " request " + std::to_string(r);
                const auto answer = PostSoap(
                    running, SoapRequest("imgbase64totext", "img", Base64("lines:" + mine)));
                all = all && answer.status == 200 &&
                      Words(ResultOf(answer.body, "imgbase64totext")) ==
                          std::vector<std::string>{mine};
            }
            return all;
        }));
    }
    for (auto& client : clients)
        EXPECT_TRUE(client.get());
}

TEST(HttpService, MalformedRequestsGetAFaultThatSaysWhy) {
    RunningService running(Options(), FakeFactory());
    const std::string post = "POST /ocrgate/ocrgate.asmx HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        std::string bytes;
        int status;  // 0: the client hung up first, so nothing is owed
        std::string says;
    };
    const Case cases[] = {
        {std::string("\0\1\2\3garbage\r\n\r\n", 16), 400, "Malformed HTTP request"},
        {post + "Content-Length: 100\r\n\r\nshort", 0, ""},
        {post + "Content-Length: -5\r\n\r\n", 400, "Content-Length"},
        {post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400, "Malformed HTTP request body"},
        // Without a length the body is empty: the SOAP face says what it lacks.
        {post + "Connection: close\r\n\r\n", 500, "Document is empty"},
        {post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400, "Conflicting"},
        {post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         "Conflicting"},
        {post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", 400,
         "Conflicting"},
        {post + "Transfer-Encoding: gzip\r\n\r\n", 400, "chunked"},
        {"GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", 414, "longer than 8192"},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414, "longer than 8192"},
        {"GET / HTTP/1.1\r\n" + std::string(20000, 'h') + ": x\r\n\r\n", 431, "headers"},
        {post + "Content-Length: 80000000\r\n\r\n", 413, "larger than"},
        // Answers that leave the connection open: the client closes it.
        {post + "Connection: close\r\nContent-Type: multipart/form-data; boundary=x\r\n"
                "Content-Length: 7\r\n\r\n--x--\r\n",
         415, "multipart"},
        {"PUT /ocrgate/ocrgate.asmx HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
         405, "POST"},
        {"GET /elsewhere HTTP/1.1\r\nConnection: close\r\n\r\n", 404, "/ocrgate/ocrgate.asmx"},
    };
    for (const auto& c : cases) {
        const std::string answer = RawExchange(running.port(), c.bytes, c.status == 0);
        if (c.status == 0) {
            EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 4", 0) == 0) << answer;
            continue;
        }
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status))
            << c.bytes.substr(0, 80) << "\n"
            << answer.substr(0, 300);
        EXPECT_NE(answer.find("Content-Type: text/xml; charset=utf-8"), std::string::npos);
        EXPECT_NE(Between(answer, "<faultstring>", "</faultstring>").find(c.says),
                  std::string::npos)
            << answer;
    }
    EXPECT_EQ(PostSoap(running, SoapRequest("HelloWorld")).status, 200);
}

}  // namespace
}  // namespace ocrgated::testing

namespace ocrgated::testing {
namespace {

TEST(HttpService, SlowClientIsDroppedAfterTheReadTimeout) {
    ServiceOptions options;
    options.threads = 1;
    options.request_timeout = std::chrono::seconds(1);
    RunningService running(options, FakeFactory());

    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(running.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string partial =
        "POST /ocrgate/ocrgate.asmx HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc";
    ASSERT_EQ(send(fd, partial.data(), partial.size(), MSG_NOSIGNAL), ssize_t(partial.size()));

    // The server gives up on the missing 97 bytes: it answers or closes, well
    // before our own 10 s receive limit.
    const auto start = std::chrono::steady_clock::now();
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    if (n > 0) {
        EXPECT_EQ(std::string(buffer, std::size_t(n)).rfind("HTTP/1.1 4", 0), 0u);
    }
    close(fd);
}

}  // namespace
}  // namespace ocrgated::testing

namespace ocrgated::testing {
namespace {

// /readyz through a life: loading, ready, draining, refusing; /healthz says ok throughout.
TEST(HttpService, ReadinessFollowsThePhases) {
    auto loading = std::make_shared<Gate>();
    const RecognizerFactory held = [loading] {
        loading->Pass();
        return std::make_unique<FakeRecognizer>(std::make_shared<Gate>());
    };
    ServiceOptions options = Options();
    options.threads = 1;
    options.host = "127.0.0.1";
    options.port = 0;
    options.access_log = false;
    HttpService service(options, held);
    const int port = service.Bind();
    std::thread serving([&] { service.Run(); });
    httplib::Client client("127.0.0.1", port);
    ASSERT_TRUE(loading->WaitForArrivals(1));

    std::future<bool> drained;
    struct Step {
        std::string name;
        std::function<void()> act;
        int ready_status;
        std::string ready_body;
        int hello_status;
    };
    const Step steps[] = {
        {"loading the engine", [] {}, 503, "starting\n", 503},
        {"loaded",
         [&] {
             loading->Open();
             for (int i = 0; i < 500 && !service.running(); ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
         },
         200, "ready\n", 200},
        {"draining: still taking work",
         [&] {
             drained = std::async(std::launch::async, [&] {
                 return service.Drain(std::chrono::milliseconds(600), std::chrono::seconds(5));
             });
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
         },
         503, "draining\n", 200},
        {"after the drain delay: refusing",
         [&] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }, 0, "", 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const auto health = client.Get("/healthz");
        const auto ready = client.Get("/readyz");
        const auto hello =
            client.Post("/ocrgate/ocrgate.asmx", SoapRequest("HelloWorld"), "text/xml");
        if (step.ready_status == 0) {  // the server has stopped listening or answers busy
            EXPECT_TRUE(!hello || hello->status == 503);
            continue;
        }
        ASSERT_TRUE(health && ready && hello);
        EXPECT_EQ(health->status, 200);
        EXPECT_EQ(ready->status, step.ready_status);
        EXPECT_EQ(ready->body, step.ready_body);
        EXPECT_EQ(hello->status, step.hello_status) << hello->body;
    }
    EXPECT_TRUE(drained.get());
    serving.join();
}

TEST(HttpService, MetricsCountWhatHappenedAndPassPromtool) {
    RunningService running(Options(), FakeFactory());
    PostSoap(running, SoapRequest("HelloWorld"));
    PostSoap(running, SoapRequest("imgbase64totext", "img", Base64("lines:one|two")));
    PostSoap(running, SoapRequest("imgbase64totext", "img", "a*b="));
    PostSoap(running, SoapRequest("quillory", "url", "http://127.0.0.1:9/a.png"));
    auto scraped = running.Client().Get("/metrics");
    ASSERT_TRUE(scraped);
    EXPECT_EQ(scraped->status, 200);
    EXPECT_EQ(scraped->get_header_value("Content-Type"),
              "text/plain; version=0.0.4; charset=utf-8");
    const std::string& text = scraped->body;
    for (const char* line : {
             R"(ocrgated_requests_total{operation="HelloWorld",outcome="ok"} 1)",
             R"(ocrgated_requests_total{operation="imgbase64totext",outcome="ok"} 1)",
             R"(ocrgated_requests_total{operation="imgbase64totext",outcome="client_fault"} 1)",
             R"(ocrgated_requests_total{operation="quillory",outcome="client_fault"} 1)",
             R"(ocrgated_fetches_total{outcome="refused"} 1)",
             R"(ocrgated_recognition_seconds_count{engine="fake"} 1)",
             R"(ocrgated_picture_bytes_total 13)",
             R"(ocrgated_engine_info{engine="fake",version=")",
             R"(ocrgated_queue_length 0)",
             R"(ocrgated_workers_busy 0)",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    const std::string file = ::testing::TempDir() + "/ocrgated.metrics";
    std::ofstream(file) << text;
    EXPECT_EQ(std::system(("promtool check metrics < " + file + " >/dev/null").c_str()), 0) << text;
}

}  // namespace
}  // namespace ocrgated::testing

namespace ocrgated::testing {
namespace {

TEST(HttpService, FaultsReflectNeitherCredentialsNorLongAddresses) {
    RunningService running(Options(), FakeFactory());
    struct Case {
        std::string url, says, never;
    };
    const Case cases[] = {
        {"http://user:secret@127.0.0.1:9/a.png", "127.0.0.1", "secret"},
        {"http://127.0.0.1:9/" + std::string(5000, 'a'), "Address refused", std::string(300, 'a')},
        {"http://example.org/" + std::string(9000, 'b'), "longer than 8192", "bbbb"},
    };
    for (const auto& c : cases) {
        const auto answer = PostSoap(running, SoapRequest("quillory", "url", c.url));
        EXPECT_EQ(answer.status, 500);
        const std::string says = Between(answer.body, "<faultstring>", "</faultstring>");
        EXPECT_NE(says.find(c.says), std::string::npos) << says;
        EXPECT_EQ(says.find(c.never), std::string::npos) << says;
    }
}

}  // namespace
}  // namespace ocrgated::testing

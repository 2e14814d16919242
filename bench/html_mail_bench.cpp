// html_mail_bench [MB]: how long an HTML mail of hostile shapes takes to read as the mail list reads
// it (platform::mime::read: GMime, then libxml2's HTML parser), at MB megabytes (1 by default) and
// at ten times that, best of three each. Prints a line per shape with both times and their ratio:
// a reader linear in its input costs about ten times as much for ten times the bytes.
#include "platform/net/mime.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

struct Shape {
    const char* name;
    QByteArray unit; // repeated until the mail is its size
    QByteArray tail;
};

QByteArray mail(const Shape& shape, qsizetype bytes) {
    QByteArray html;
    html.reserve(bytes + shape.tail.size());
    while (html.size() < bytes)
        html += shape.unit;
    html += shape.tail;
    return "From: a@example.com\r\nSubject: html\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n" + html;
}

double seconds(const QByteArray& raw) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const platform::mime::Message message = platform::mime::read(raw);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        if (message.subject.isEmpty())
            std::exit(1);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const double mb = argc > 1 ? std::atof(argv[1]) : 1.0;
    const Shape shapes[] = {
        {"unclosed style", "<style>", "</p>"},
        {"unclosed script", "<script><p>", ""},
        {"nested divs", "<div>x", ""},
        {"stray end tags", "<div><span>x</b></i></u>", ""},
        {"entities", "&copy;&hellip;&#x2460;&bogus;&amp", ""},
        {"unclosed comments", "<!-- <p>", ""},
        {"open attributes", "<a href=\"x title='", ""},
        {"tables", "<table><tr><td>a<td>b", ""},
    };
    std::printf("%-18s %10s %10s %7s\n", "shape", "1x s", "10x s", "ratio");
    for (const Shape& shape : shapes) {
        const qsizetype bytes = qsizetype(mb * 1024 * 1024);
        const double one = seconds(mail(shape, bytes));
        const double ten = seconds(mail(shape, bytes * 10));
        std::printf("%-18s %10.3f %10.3f %7.1f\n", shape.name, one, ten, ten / one);
    }
    return 0;
}

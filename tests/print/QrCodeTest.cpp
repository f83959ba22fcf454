// The QR codes read back by a separate decoder (zbarimg), from the matrix as it is painted.
#include "print/QrCode.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The matrix as a grey image, 6 pixels a module with the four-module quiet zone around it.
void WritePgm(const QrMatrix& m, const std::string& path) {
    const int scale = 6, quiet = 4, side = (m.size + 2 * quiet) * scale;
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << side << " " << side << "\n255\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int row = y / scale - quiet, column = x / scale - quiet;
            const bool dark =
                row >= 0 && column >= 0 && row < m.size && column < m.size && m.Dark(row, column);
            out.put(dark ? char(0) : char(255));
        }
}

std::string Decode(const std::string& path) {
    std::string out;
    FILE* pipe = ::popen(("zbarimg --raw -q " + path + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST(QrCodeTest, LinksOfBothCodesDecodeToThemselves) {
    TempDir dir;
    const std::string links[] = {
        "https://qr-test.ksef.mf.gov.pl/invoice/1111111111/01-02-2026/"
        "UtQp9Gpc51y-u3xApZjIjgkpZ01js-J8KflSPW8WzIE",
        // KOD II with an RSA-2048 signature: the longest link a printout carries.
        "https://qr-test.ksef.mf.gov.pl/certificate/Nip/1111111111/1111111111/01F20A5D352AE590/"
        "UtQp9Gpc51y-u3xApZjIjgkpZ01js-J8KflSPW8WzIE/"
        "mSkm_XmM9fq7PgAJwiL32L9ujhyguOEV48cDB0ncemD2r9TMGa3lr0iRoFk588agCi8QPsOuscUY1rZ7ff76STbGq"
        "uO-gZtQys5_fHdf2HUfDqPqVTnUS6HknBu0zLkyf9ygoW7WbH06Ty_8BgQTlOmJFzNWSt9WZa7tAGuAE9JOooNps-"
        "KG2PYkkIP4q4jPMp3FKypAygHVnXtS0RDGgOxhhM7LWtFP7D-dWINbh5yXD8Lr-JVbeOpyQjHa6WmMYavCDQJ3X_Z-"
        "iS01LZu2s1B3xuOykl1h0sLObCdADrbxOONsXrvQa61Xt_rxyprVraj2Uf9pANQgR4-12HEcMw",
    };
    int i = 0;
    for (const std::string& link : links) {
        const QrMatrix m = EncodeQr(link);
        ASSERT_GT(m.size, 20);
        ASSERT_EQ(m.dark.size(), size_t(m.size * m.size));
        const std::string path = dir.File("code" + std::to_string(i++) + ".pgm");
        WritePgm(m, path);
        EXPECT_EQ(Decode(path), link);
    }
    // The finder pattern's corner is dark, its inner ring light: a real code, not noise.
    const QrMatrix m = EncodeQr(links[0]);
    EXPECT_TRUE(m.Dark(0, 0));
    EXPECT_FALSE(m.Dark(1, 1));
    EXPECT_TRUE(m.Dark(3, 3));
}

} // namespace

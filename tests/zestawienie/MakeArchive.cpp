// Writes a generated archive for the register's command test and benchmark:
// zestawienie_make_archive FOLDER COUNT [SEED]. Each invoice's figures per rate go to the
// standard output as "number;rate;net;vat;gross" (hundredths), computed by the invoice itself.
#include "tests/zestawienie/GeneratedArchive.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    const unsigned seed = argc > 3 ? unsigned(std::atoi(argv[3])) : 7u;
    for (int i = 0; i < count; ++i) {
        auto invoice = GeneratedInvoice(i, seed);
        KLString name(invoice->number);
        name.MakeFileName();
        const std::string path = folder + "/fvat_" + name.data + ".fvt";
        if (!invoice->SaveToFile(path.c_str()))
            return 1;
        invoice->Calculate(true);
        for (int k = 0; k < invoice->vatSumCount; ++k) {
            const Suma* sum = invoice->vatSums[k];
            std::printf("%s;%s;%s;%lld;%lld;%lld\n", invoice->number.data, invoice->issueDate.data,
                        sum->rate.data, sum->net.Hundredths(), sum->vatAmount.Hundredths(),
                        sum->gross.Hundredths());
        }
    }
    return 0;
}

// Writes the report of the made-up sample run into a directory, to look at report.html:
//   report_sample DIR [PLAYERS]
#include <cstdlib>
#include <iostream>
#include <string>

#include "report/report.h"
#include "report/sample_players.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: report_sample DIR [PLAYERS]\n";
        return 2;
    }
    const int32_t count = argc == 3 ? std::atoi(argv[2]) : 160;
    std::vector<th::sim::PlayerRecord> players = th::sim::sample::Players(count);
    if (count > 17) players[17].violations.push_back("coins went below 0 (-20) after buying \"skin <Gold> & Onyx\"");
    std::string error;
    if (!th::sim::WriteReport(argv[1], th::sim::sample::Run(count), th::sim::sample::Catalogue(), players, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout << argv[1] << "/report.html\n";
    return 0;
}

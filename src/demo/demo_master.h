#pragma once
// The demo community served on loopback: its files generated in a folder,
// published by a Master, and the query ports of its two game servers.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "demo/a2s_responder.h"
#include "demo/master.h"

namespace veltmark::demo {

struct DemoOptions {
    std::filesystem::path folder;
    int http_port = 0;  // 0: a free port, for each of them
    int tracker_port = 0;
    int seeder_port = 0;
    // The first server's game port (its query port is one more); the second
    // server's is two more. 0: free ports.
    int game_port = 0;
    bool seed = true;
};

class DemoMaster {
  public:
    explicit DemoMaster(const DemoOptions& options);
    ~DemoMaster();

    const Master& master() const { return *master_; }
    void set_upload_limit(int bytes_per_second) { master_->set_upload_limit(bytes_per_second); }
    // The devmode.conf that points a launcher at this master.
    nlohmann::json devmode() const;
    // What it serves: addresses, ports and the tracker's process id.
    nlohmann::json description() const;
    // The same for a reader.
    std::vector<std::string> summary() const;

  private:
    std::vector<int> game_ports_;
    std::unique_ptr<Master> master_;
    std::vector<std::unique_ptr<A2SResponder>> responders_;
};

}  // namespace veltmark::demo

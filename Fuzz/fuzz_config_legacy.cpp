// The legacy ".conf" configuration as the console loads it, then validated and
// put through the density-elasticity law for a few CT values.
#include "appOpQuorvel.h"
#include "quorvelFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("config.conf", data, size);
  auto* quorvel = new appOpQuorvel("op quorvel");
  quorvel->SetTestMode(true);
  if (quorvel->LoadConfigurationFile(file.c_str()) == 0 &&
      appOpQuorvel::ValidateConfiguration(quorvel->GetConfiguration(), nullptr) == 0) {
    for (const double hu : { -1000.0, 0.0, 400.0, 1600.0, 3000.0 }) {
      appOpQuorvel::ElasticityFromHU(hu, quorvel->GetConfiguration());
    }
  }
  delete quorvel;
  return 0;
}

/*
 * Keeps the init data a client passes and answers extract and test requests through one shared
 * library object. Init must come first: Run returns the not-initialised code before it and the
 * unsupported-archive code after it, whatever the archive or options.
 */
#include "ace/unace_protocol.h"

namespace vesk::ace {

int32_t AceLibrary::Init(const AceInitData& init)
{
    global_.commentBuffer = init.commentBuffer;
    global_.commentBufferSize = init.commentBufferSize;
    global_.tempDir = init.tempDir;
    global_.info = init.info;
    global_.error = init.error;
    global_.request = init.request;
    global_.state = init.state;
    initialised_ = true;
    return kResultOk;
}

int32_t AceLibrary::Extract(const std::string& archivePath, const AceExtractData& data)
{
    return Run(archivePath, data, false);
}

// Only the password is filled in, and Run gets the test flag set.
int32_t AceLibrary::Test(const std::string& archivePath, const std::string& password)
{
    AceExtractData data;
    data.decryptPassword = password;
    return Run(archivePath, data, true);
}

int32_t AceLibrary::Run(const std::string&, const AceExtractData&, bool)
{
    return initialised_ ? kErrorUnsupportedArchive : kResultNotInitialised;
}

namespace {
// A function-local static built on first use, so every free function below works on one library
// and on the state Init stored in it.
AceLibrary& DefaultLibrary()
{
    static AceLibrary library;
    return library;
}
}  // namespace

int32_t AceInitDll(const AceInitData& init) { return DefaultLibrary().Init(init); }
int32_t AceExtract(const std::string& archivePath, const AceExtractData& data)
{
    return DefaultLibrary().Extract(archivePath, data);
}
int32_t AceTest(const std::string& archivePath, const std::string& password)
{
    return DefaultLibrary().Test(archivePath, password);
}

}  // namespace vesk::ace

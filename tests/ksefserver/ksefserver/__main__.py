"""python3 -m ksefserver serve|stop|control ...  (ksef-server.sh wraps it)."""

import argparse
import json
import os
import signal
import ssl
import sys
import threading
import traceback
import http.client

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMAS = os.path.join(os.path.dirname(HERE), "schemy")


def write_atomically(path, text):
    temporary = path + ".part"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(temporary, path)


def env_lines(info):
    """server.env: KEY=VALUE lines, for readers without a JSON parser."""
    lines = []
    for key, value in info.items():
        if key == "files":
            for role, path in value.items():
                lines.append("%s=%s" % (role, path))
        else:
            lines.append("%s=%s" % (key, value))
    return "\n".join(lines) + "\n"


def serve(arguments):
    from .server import KsefTestServer

    folder = os.path.abspath(arguments.folder)
    os.makedirs(folder, exist_ok=True)
    ready_write = None
    if arguments.daemon:
        ready_read, ready_write = os.pipe()
        if os.fork():
            # The first process returns once the server listens, with its info file's path,
            # or with the reason it did not start.
            os.close(ready_write)
            with os.fdopen(ready_read) as ready:
                message = ready.read()
            if message.startswith("ok "):
                print(message[3:].strip())
                return 0
            sys.stderr.write(message or "the KSeF test server did not start\n")
            return 1
        os.close(ready_read)
        os.setsid()
        log = os.open(os.path.join(folder, "server.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND,
                      0o644)
        null = os.open(os.devnull, os.O_RDONLY)
        os.dup2(null, 0)
        os.dup2(log, 1)
        os.dup2(log, 2)
    try:
        server = KsefTestServer(folder, arguments.nip, arguments.other_nip, arguments.schema_dir,
                                SCHEMAS)
        server.listen()
        info = server.info()
        info_path = os.path.join(folder, "server.json")
        write_atomically(os.path.join(folder, "server.env"), env_lines(info))
        write_atomically(info_path, json.dumps(info, indent=2, ensure_ascii=False))
        write_atomically(os.path.join(folder, "server.pid"), "%d\n" % os.getpid())
    except Exception:
        message = traceback.format_exc()
        if ready_write is not None:
            os.write(ready_write, message.encode("utf-8"))
            os.close(ready_write)
        else:
            sys.stderr.write(message)
        return 1

    def stop(signum, frame):
        threading.Thread(target=server.stop, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if ready_write is not None:
        os.write(ready_write, ("ok %s\n" % info_path).encode("utf-8"))
        os.close(ready_write)
    else:
        print(info_path, flush=True)
    server.serve()
    return 0


def control(arguments):
    """One call of the control interface; prints the answer's body, fails on a non-2xx."""
    with open(os.path.join(arguments.folder, "server.json"), encoding="utf-8") as source:
        info = json.load(source)
    context = ssl.create_default_context(cafile=info["caFile"])
    connection = http.client.HTTPSConnection(info["host"], info["port"], context=context,
                                             timeout=60)
    body = arguments.body.encode("utf-8") if arguments.body else None
    headers = {"X-Control-Secret": info["controlSecret"]}
    if body is not None:
        headers["Content-Type"] = "application/json"
    connection.request(arguments.method, "/control" + arguments.path, body=body, headers=headers)
    answer = connection.getresponse()
    text = answer.read().decode("utf-8")
    if text:
        print(text)
    return 0 if 200 <= answer.status < 300 else 1


def main():
    parser = argparse.ArgumentParser(prog="ksefserver")
    commands = parser.add_subparsers(dest="command", required=True)
    start = commands.add_parser("serve")
    start.add_argument("folder")
    start.add_argument("--nip", default="5265877635")
    start.add_argument("--other-nip", default="7740001454")
    start.add_argument("--schema-dir", required=True,
                       help="folder of the FA(3) schema set (schemat.xsd)")
    start.add_argument("--daemon", action="store_true")
    call = commands.add_parser("control")
    call.add_argument("folder")
    call.add_argument("method")
    call.add_argument("path")
    call.add_argument("body", nargs="?")
    arguments = parser.parse_args()
    if arguments.command == "serve":
        return serve(arguments)
    return control(arguments)


if __name__ == "__main__":
    sys.exit(main())

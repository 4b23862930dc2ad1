"""Checks the rendered Compose files as a YAML reader sees them: the one
service with its build, container name, restart policy, network and the six
Traefik labels, and the external network."""

import subprocess
import sys

import yaml


class StrictLoader(yaml.SafeLoader):
    """A safe loader that refuses a key given twice in one mapping."""


def construct_mapping(loader, node, deep=False):
    seen = set()
    for key_node, _ in node.value:
        key = loader.construct_object(key_node, deep=deep)
        if key in seen:
            raise yaml.constructor.ConstructorError(None, None, "duplicate key %r" % (key,), key_node.start_mark)
        seen.add(key)
    return loader.construct_mapping(node, deep)


StrictLoader.add_constructor(yaml.resolver.BaseResolver.DEFAULT_MAPPING_TAG, construct_mapping)


def expected(name, port):
    return {
        "version": "3.3",
        "services": {
            name: {
                "build": {"context": ".", "dockerfile": "Dockerfile"},
                "container_name": name + "_container",
                "restart": "unless-stopped",
                "networks": ["Backend"],
                "labels": [
                    "traefik.enable=true",
                    "traefik.http.routers.%s.rule=Host(`%s.example.com`)" % (name, name),
                    "traefik.http.routers.%s.entrypoints=websecure,publicwebsecure" % name,
                    "traefik.http.services.%s.loadbalancer.server.port=%s" % (name, port),
                    "traefik.http.routers.%s.service=%s" % (name, name),
                    "traefik.http.routers.%s.tls.certresolver=myresolver" % name,
                ],
            }
        },
        "networks": {"Backend": {"external": True}},
    }


def order(value):
    """The document with every mapping as a list of (key, value) pairs, so that
    comparing two documents compares the order of their keys as well."""
    if isinstance(value, dict):
        return [(key, order(item)) for key, item in value.items()]
    if isinstance(value, list):
        return [order(item) for item in value]
    return (type(value).__name__, value)


def main():
    helper = sys.argv[1]
    cases = [
        # text, fields, name, port of the load-balancer label
        ("DockerComposeTemplate", [], "shop-app", "8800"),
        ("MediumProjectDockerComposeTemplate", [], "shop-app", "80"),
        ("DockerComposeTemplate", ["DirName=kasse", "BackendPort=9000", "NginxPort=8081"], "kasse", "9000"),
        ("MediumProjectDockerComposeTemplate", ["DirName=kasse", "BackendPort=9000", "NginxPort=8081"], "kasse", "8081"),
    ]
    failures = 0
    for text, fields, name, port in cases:
        rendered = subprocess.run([helper, text] + fields, check=True, capture_output=True).stdout.decode("utf-8")
        try:
            document = yaml.load(rendered, Loader=StrictLoader)
        except yaml.YAMLError as error:
            print("FAIL %s %s: not YAML: %s" % (text, fields, error))
            failures += 1
            continue
        want = expected(name, port)
        if order(document) != order(want):
            print("FAIL %s %s:\n  read     %r\n  expected %r" % (text, fields, document, want))
            failures += 1
        else:
            print("ok   %s %s" % (text, fields))
    sys.exit(1 if failures else 0)


main()

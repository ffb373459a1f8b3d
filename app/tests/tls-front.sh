#!/usr/bin/env bash
# Starts the nginx TLS front of docs/server.md in front of UPSTREAM (HOST:PORT), listening on
# 127.0.0.1:PORT with a self-signed certificate for 127.0.0.1 made here: WORK/cert.pem, whose
# nginx pid is in WORK/nginx.pid. HTTP_EXTRA and LOCATION_EXTRA (optional) go into those blocks;
# without LOCATION_EXTRA the front logs nothing, as docs/server.md advises.
# Usage: tls-front.sh WORK UPSTREAM PORT [HTTP_EXTRA [LOCATION_EXTRA]]
set -euo pipefail
work=$1 upstream=$2 port=$3 http_extra=${4:-} location_extra=${5:-access_log off;}
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 256; }
http {
  $http_extra
  client_body_temp_path $work/nginx-body;
  proxy_temp_path $work/nginx-proxy;
  server {
    listen 127.0.0.1:$port ssl http2;
    ssl_certificate     $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    client_max_body_size 16m;
    location / {
      proxy_pass http://$upstream;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      $location_extra
    }
  }
}
CONF
nginx -c "$work/nginx.conf" -p "$work"

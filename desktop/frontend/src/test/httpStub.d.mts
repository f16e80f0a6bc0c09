export interface StubRequest {
  path: string;
  headers: Record<string, string | undefined>;
  body: Record<string, unknown> | null;
}
export interface StubResponse {
  writeHead(status: number, headers?: Record<string, string>): void;
  write(text: string): void;
  end(text?: string): void;
}
export type StubReply = (res: StubResponse, seen: StubRequest) => void;
export interface HttpStub {
  seen: StubRequest[];
  reply: StubReply;
  url: string;
  close(): Promise<void>;
}
export function startHttpStub(reply: StubReply): Promise<HttpStub>;
